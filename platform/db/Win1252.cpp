#include "platform/db/Win1252.h"

#include <array>

namespace db::win1252 {

namespace {

// 0x80..0x9F differ from Latin-1; 0 marks the five unassigned positions.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char encodeOne(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    return '?';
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
        if (byte >= 0x80 && byte < 0xA0) {
            const char16_t mapped = kHighControls[byte - 0x80];
            out[i] = QChar(mapped != 0 ? mapped : char16_t(byte));
        } else {
            out[i] = QChar(char16_t(byte));
        }
    }
    return text;
}

QByteArray encode(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character that WIN1252 cannot hold.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes[n++] = encodeOne(c.unicode());
    }
    bytes.truncate(n);
    return bytes;
}

} // namespace db::win1252
