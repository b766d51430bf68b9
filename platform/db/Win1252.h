#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

// The database speaks WIN1252 (lc_ctype=WIN1252); text crosses into and out of
// Qt's UTF-16 here and nowhere else.
namespace db::win1252 {

QString decode(const char *data, qsizetype length);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }

// Where the first character WIN1252 cannot hold starts (a surrogate pair is
// one character), or -1 when it holds them all.
qsizetype firstUnencodable(QStringView text);
// The refusal of that character, in Spanish, naming it and its code.
QString unencodableMessage(QStringView text, qsizetype at);
// Throws db::DataError with that message when text has such a character.
void requireEncodable(QStringView text);

// Refuses (db::DataError) a character WIN1252 cannot hold: the server would
// store '?' in its place and the text would be lost without a word.
QByteArray encode(const QString &text);

// Upper and lower case under the Spanish locale (ñ -> Ñ, á -> Á), one
// character for one: a character whose other case is not one character
// (ß -> SS) or lies outside WIN1252 (µ -> Greek Μ) stays as it is.
QChar toUpper(QChar c);
QChar toLower(QChar c);

} // namespace db::win1252
