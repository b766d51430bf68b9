#pragma once

#include <QByteArray>
#include <QString>

// The database speaks WIN1252 (lc_ctype=WIN1252); text crosses into and out of
// Qt's UTF-16 here and nowhere else.
namespace db::win1252 {

QString decode(const char *data, qsizetype length);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }

// Characters WIN1252 cannot hold become '?', as the server would store them.
QByteArray encode(const QString &text);

} // namespace db::win1252
