// What the demo database holds that the window suites rely on.
#pragma once

#include <QString>

namespace testing::demo {

// Installations: 1 has three cabinets and eight derivations, 2 is sent, 4
// is the last one, where the program starts.
constexpr int kZaragoza = 1;
constexpr int kHuescaEnviada = 2;
constexpr int kAlcaniz = 3;
constexpr int kUltima = 4;

// The error box's text when a sent installation is changed.
inline const QString kEnviada =
    QStringLiteral("No es posible modificar los registros de una instalacion enviada.");

} // namespace testing::demo
