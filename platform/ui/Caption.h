#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace ui {

// A caption placed over a control: the label names the control (its buddy,
// so the letter after '&' focuses it with Alt) and gives it the accessible
// name screen readers announce.
QLabel *captionFor(QWidget *control, const QString &caption, QWidget *parent);

// The caption as read aloud: without the '&' that marks the Alt letter ("&&"
// stands for one '&'); the rest, a trailing ':' included, as written.
QString accessibleCaption(const QString &caption);

} // namespace ui
