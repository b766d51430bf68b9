#include "platform/db/Win1252.h"

#include "platform/db/DatabaseError.h"

#include <QLocale>

#include <array>

namespace db::win1252 {

namespace {

// 0x80..0x9F differ from Latin-1. The five positions WIN1252 leaves
// unassigned decode to the C1 control of the same code and encode back to
// it, so that whatever a row holds can be written back as it was read.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for a UTF-16 unit, or -1 when WIN1252 has none.
int encodeOne(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

QChar convertCase(QChar c, bool upper)
{
    static const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QString converted = upper ? spanish.toUpper(QString(c)) : spanish.toLower(QString(c));
    if (converted.size() != 1 || encodeOne(converted.at(0).unicode()) < 0)
        return c;
    return converted.at(0);
}

} // namespace

QString decode(const char *data, qsizetype length)
{
    // Most text has none of the 0x80..0x9F bytes where WIN1252 and Latin-1
    // differ; Qt's Latin-1 conversion is the fast road for it.
    bool latin1 = true;
    for (qsizetype i = 0; i < length && latin1; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        latin1 = byte < 0x80 || byte >= 0xA0;
    }
    if (latin1)
        return QString::fromLatin1(data, length);
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out[i] = QChar(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t(byte));
    }
    return text;
}

qsizetype firstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (encodeOne(text.at(i).unicode()) < 0)
            return i;
    }
    return -1;
}

QString unencodableMessage(QStringView text, qsizetype at)
{
    // The whole character, a surrogate pair (an emoji) included.
    const qsizetype length =
        text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate() ? 2 : 1;
    const QString character = text.mid(at, length).toString();
    const char32_t code = character.toUcs4().value(0);
    return QStringLiteral("El carácter «%1» (U+%2) no se puede guardar: la base de datos solo admite los "
                          "caracteres de Europa occidental (WIN1252)")
        .arg(character, QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper());
}

void requireEncodable(QStringView text)
{
    const qsizetype at = firstUnencodable(text);
    if (at >= 0)
        throw DataError(unencodableMessage(text, at));
}

QByteArray encode(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = encodeOne(text.at(i).unicode());
        if (byte < 0)
            throw DataError(unencodableMessage(text, i));
        bytes[i] = static_cast<char>(byte);
    }
    return bytes;
}

QChar toUpper(QChar c) { return convertCase(c, true); }

QChar toLower(QChar c) { return convertCase(c, false); }

} // namespace db::win1252
