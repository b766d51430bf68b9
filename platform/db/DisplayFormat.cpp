/*
 * Turns numbers, dates and times into Spanish-style text after a format string, and reads typed
 * text back into values. A number is first reduced to rounded decimal digits (Decimal), then laid
 * out by the section of the format that fits its sign (NumberPattern); with no section to follow,
 * general writes it plainly. Dates go through one walk over the format's letters, formatMoment,
 * which calls itself for the letters that stand for a whole layout. The two parsers are separate
 * from the formats: they accept a fixed set of spellings and refuse everything else.
 */
#include "platform/db/DisplayFormat.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include <cmath>

namespace db {

namespace {

const QLatin1Char decimalComma(',');
const QLatin1Char groupSeparator('.');
// A double carries any decimal number of 15 digits faithfully; more digits would show binary
// noise, such as 0.30000000000000004 for 0.1 + 0.2.
constexpr int significantDigits = 15;

bool isQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// The text between a quote at format[i] and its closing quote; i is left on
// the closing quote (or past the end when there is none).
QString quotedText(const QString &format, qsizetype &i)
{
    // format[i] must be a quote. With no closing quote the rest of the format is the text and i
    // becomes format.size(), which ends the caller's loop.
    const QChar quote = format.at(i);
    const qsizetype close = format.indexOf(quote, i + 1);
    const qsizetype end = close < 0 ? format.size() : close;
    const QString text = format.mid(i + 1, end - i - 1);
    i = end;
    return text;
}

// A non-negative value as decimal digits: 0.digits x 10^exponent, with no
// leading or trailing zeros; no digits for zero.
struct Decimal {
    // 1234.5 is held as "12345" with exponent 4, and 0.05 as "5" with exponent -1.
    QString digits;
    int exponent = 0;

    bool isZero() const { return digits.isEmpty(); }

    // Takes a magnitude, so callers pass fabs and keep the sign themselves. For 0.05 the text is
    // "5.00000000000000e-02": the exponent becomes -2 + 1 = -1, because the point moves in front
    // of the first digit, and trim leaves "5".
    static Decimal of(double magnitude)
    {
        Decimal d;
        if (magnitude == 0)
            return d;
        // "d.dddddddddddddde+XX"
        const QString text = QString::number(magnitude, 'e', significantDigits - 1);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        d.digits = text.left(1) + text.mid(2, e - 2);
        d.exponent = text.mid(e + 1).toInt() + 1;
        d.trim();
        return d;
    }

    // Restores the form after digits were cut or carried. Zero gets exponent 0, so that
    // integerDigits and fractionDigits both come out empty for it.
    void trim()
    {
        qsizetype end = digits.size();
        while (end > 0 && digits.at(end - 1) == QLatin1Char('0'))
            --end;
        digits.truncate(end);
        if (digits.isEmpty())
            exponent = 0;
    }

    // Half away from zero, to the given number of decimals.
    void round(int decimals)
    {
        // How many of the digits stay. Rounding works on the decimal digits, not on the binary
        // value: 1.005 to two decimals keeps 3 of "1005", the next digit is 5, and the result is
        // 1.01, although the double lies slightly below 1.005.
        const int kept = exponent + decimals;
        if (kept >= digits.size())
            return;
        // The first digit lies beyond the place that decides, so the value is under half a unit:
        // 0.004 to one decimal is 0. With kept equal to 0 the first digit still decides: 0.06 to
        // one decimal becomes 0.1.
        if (kept < 0) {
            digits.clear();
            exponent = 0;
            return;
        }
        const bool up = digits.at(kept) >= QLatin1Char('5');
        digits.truncate(kept);
        if (up) {
            // The carry runs left over the nines. When it passes the first digit a 1 goes in front
            // and the exponent grows: 9.99 to one decimal turns "99" into "100" with exponent 2,
            // which trim shortens to "1", that is 10.
            qsizetype i = kept - 1;
            while (i >= 0 && digits.at(i) == QLatin1Char('9'))
                digits[i--] = QLatin1Char('0');
            if (i < 0) {
                digits.prepend(QLatin1Char('1'));
                ++exponent;
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
            }
        }
        trim();
    }

    // Puts back the zeros that trim removed: "12" with exponent 4 gives "1200". Empty below one;
    // the caller decides whether a zero is shown there.
    QString integerDigits() const
    {
        return exponent > 0 ? digits.left(exponent).leftJustified(exponent, QLatin1Char('0')) : QString();
    }

    // A negative exponent counts the zeros between the point and the first digit: "5" with
    // exponent -1 gives "05".
    QString fractionDigits() const
    {
        if (exponent >= 0)
            return digits.mid(exponent);
        return QString(-exponent, QLatin1Char('0')) + digits;
    }
};

// The layout without a format: as many digits as the value needs, up to 15, without grouping.
QString general(double value)
{
    const Decimal d = Decimal::of(std::fabs(value));
    if (d.isZero())
        return QStringLiteral("0");
    QString text = value < 0 ? QStringLiteral("-") : QString();
    // Exponent form begins at 1E15 (exponent 16) and below 0,0001 (exponent -3), so 0.00001 is
    // written "1E-5".
    if (d.exponent > significantDigits || d.exponent < -3) {
        text += d.digits.left(1);
        if (d.digits.size() > 1)
            text += decimalComma + d.digits.mid(1);
        return text + QLatin1Char('E') + QString::number(d.exponent - 1);
    }
    const QString integer = d.integerDigits();
    const QString fraction = d.fractionDigits();
    text += integer.isEmpty() ? QStringLiteral("0") : integer;
    if (!fraction.isEmpty())
        text += decimalComma + fraction;
    return text;
}

// One section of a number format.
struct NumberPattern {
    QString prefix;
    QString suffix;
    bool hasDigits = false;
    bool grouping = false;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;

    // Reads the section in three stages: text before the digits, the placeholders, text after
    // them. "(#,##0.00)" gives prefix "(", suffix ")", grouping, at least one integer digit and
    // exactly two decimals.
    explicit NumberPattern(const QString &section)
    {
        enum { Before, Inside, After } where = Before;
        bool point = false;
        int integerPlaces = 0;
        int firstIntegerZero = -1;
        for (qsizetype i = 0; i < section.size(); ++i) {
            const QChar c = section.at(i);
            // A comma counts only once the placeholders have begun; before that it is plain prefix
            // text.
            const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.')
                                     || (where == Inside && c == QLatin1Char(','));
            if (placeholder && where != After) {
                where = Inside;
                if (c == QLatin1Char('.')) {
                    point = true;
                } else if (c == QLatin1Char(',')) {
                    // After the point a comma asks for nothing, but it is still consumed and does
                    // not end the placeholders.
                    grouping = grouping || !point;
                } else {
                    hasDigits = true;
                    const bool zero = c == QLatin1Char('0');
                    if (!point) {
                        if (zero && firstIntegerZero < 0)
                            firstIntegerZero = integerPlaces;
                        ++integerPlaces;
                    } else {
                        ++maxDecimals;
                        // The last 0 after the point sets the minimum: "0.0#" shows 2.5 as "2,5"
                        // and 2.25 as "2,25".
                        if (zero)
                            minDecimals = maxDecimals;
                    }
                }
                continue;
            }
            // The first other character ends the placeholders for good; a later 0 or # is copied
            // as text.
            if (where == Inside)
                where = After;
            const QString text = isQuote(c) ? quotedText(section, i) : QString(c);
            (where == Before ? prefix : suffix) += text;
        }
        // Every place from the first 0 to the point is filled, so "0##" pads to three digits just
        // as "000" does.
        minInteger = firstIntegerZero < 0 ? 0 : integerPlaces - firstIntegerZero;
    }

    // Expects d already rounded to maxDecimals, since the fraction is not cut here. Integer digits
    // beyond the placeholders are all written. The minus goes between the prefix and the digits.
    QString render(const Decimal &d, bool negative) const
    {
        // A section of text alone replaces the number, its sign included.
        if (!hasDigits)
            return prefix + suffix;
        QString integer = d.integerDigits();
        if (integer.size() < minInteger)
            integer = integer.rightJustified(minInteger, QLatin1Char('0'));
        if (grouping) {
            // Working from the right keeps the positions still to come valid: "1234567" gets a dot
            // at 4, then at 1. Padding zeros are already in place and are grouped too.
            for (qsizetype at = integer.size() - 3; at > 0; at -= 3)
                integer.insert(at, groupSeparator);
        }
        QString fraction = d.fractionDigits();
        if (fraction.size() < minDecimals)
            fraction = fraction.leftJustified(minDecimals, QLatin1Char('0'));
        QString text = prefix;
        if (negative)
            text += QLatin1Char('-');
        text += integer;
        if (!fraction.isEmpty())
            text += decimalComma + fraction;
        return text + suffix;
    }
};

// Splits at semicolons outside quotes. There is always at least one section, perhaps empty.
QStringList numberSections(const QString &format)
{
    QStringList sections{QString()};
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char(';')) {
            sections.append(QString());
        } else if (isQuote(c)) {
            const qsizetype from = i;
            quotedText(format, i);
            // The quotes stay in the section, because NumberPattern needs them to tell text from
            // placeholders.
            sections.last() += format.mid(from, i - from + 1);
        } else {
            sections.last() += c;
        }
    }
    return sections;
}

// Day and month names are Spanish whatever the workstation's own locale.
const QLocale &spanish()
{
    static const QLocale locale(QLocale::Spanish, QLocale::Spain);
    return locale;
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

QString formatMoment(const QDate &date, const QTime &time, const QString &format);

// A time of exactly midnight is taken as a date alone and not shown.
QString defaultMoment(const QDate &date, const QTime &time)
{
    if (time == QTime(0, 0))
        return formatMoment(date, time, QStringLiteral("dd/mm/yyyy"));
    return formatMoment(date, time, QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

// Handles each run of one letter, in either case, by its length. The nested calls pass fixed
// layouts without t, c or a run of five d, so the recursion ends.
QString formatMoment(const QDate &date, const QTime &time, const QString &format)
{
    const auto startsWith = [&format](qsizetype at, QLatin1StringView marker) {
        return format.mid(at, marker.size()).compare(marker, Qt::CaseInsensitive) == 0;
    };
    const QLatin1StringView amPm("am/pm"), aP("a/p"), ampm("ampm");
    // Must be known before the walk, as the hour usually comes before its marker: 15:05 with "h:nn
    // am/pm" is "3:05 pm".
    const bool twelveHour = format.contains(amPm, Qt::CaseInsensitive) || format.contains(aP, Qt::CaseInsensitive)
                            || format.contains(ampm, Qt::CaseInsensitive);

    QString text;
    // The last letter handled. Punctuation and quoted text leave it alone, so the colon in "hh:mm"
    // does not hide the hour from the "m" after it.
    QChar lastToken;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (isQuote(c)) {
            text += quotedText(format, i);
            continue;
        }
        const QChar token = c.toLower();
        qsizetype count = 1;
        while (i + count < format.size() && format.at(i + count).toLower() == token)
            ++count;

        switch (token.unicode()) {
        case 'd':
            if (count == 1)
                text += QString::number(date.day());
            else if (count == 2)
                text += twoDigits(date.day());
            else if (count <= 4)
                text += spanish().dayName(date.dayOfWeek(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else if (count == 5)
                text += formatMoment(date, time, QStringLiteral("dd/mm/yyyy"));
            else
                text += formatMoment(date, time, QStringLiteral("dddd, d 'de' mmmm 'de' yyyy"));
            break;
        case 'm':
            // Right after an hour, "m" is the minutes: "hh:mm".
            if (lastToken == QLatin1Char('h'))
                text += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else if (count == 1)
                text += QString::number(date.month());
            else if (count == 2)
                text += twoDigits(date.month());
            else
                text += spanish().monthName(date.month(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'y':
            if (count <= 2)
                text += twoDigits(date.year() % 100);
            else
                text += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'h': {
            int hour = time.hour();
            // Both midnight and noon are 12; 13 becomes 1.
            if (twelveHour)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            text += count == 1 ? QString::number(hour) : twoDigits(hour);
            break;
        }
        case 'n':
            text += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case 's':
            text += count == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case 'z':
            text += count < 3 ? QString::number(time.msec())
                              : QString::number(time.msec()).rightJustified(3, QLatin1Char('0'));
            break;
        case 't':
            text += formatMoment(date, time, count == 1 ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn:ss"));
            break;
        case 'c':
            text += defaultMoment(date, time);
            break;
        case 'a': {
            const bool pm = time.hour() >= 12;
            const QLatin1StringView marker = startsWith(i, amPm) ? amPm : startsWith(i, aP) ? aP : ampm;
            // An "a" that begins no marker is plain text. Only one character is taken, so that the
            // next "a" of a run is tested as well.
            if (!startsWith(i, marker)) {
                count = 1;
                text += c;
                break;
            }
            QString half = marker == aP ? QString(pm ? QLatin1Char('p') : QLatin1Char('a'))
                                        : QString(pm ? QStringLiteral("pm") : QStringLiteral("am"));
            text += c.isUpper() ? half.toUpper() : half;
            count = marker.size();
            break;
        }
        default:
            count = 1;
            text += c;
            break;
        }
        if (c.isLetter())
            lastToken = token;
        // The loop's own increment takes the last character of the run or marker.
        i += count - 1;
    }
    return text;
}

} // namespace

// Sections are positive;negative;zero. With "#,##0.00" -1234.5 gives "-1.234,50"; with
// "#,##0.00;(#,##0.00)" it gives "(1.234,50)".
QString formatNumber(double value, const QString &format)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const QStringList sections = numberSections(format);
    const bool negative = value < 0;
    // A missing or empty negative section falls back to the first one, which then needs a minus
    // added.
    const qsizetype index = negative && sections.size() >= 2 && !sections.at(1).isEmpty() ? 1 : 0;
    if (sections.at(index).isEmpty())
        return general(value);

    const NumberPattern pattern(sections.at(index));
    Decimal d = Decimal::of(std::fabs(value));
    // Rounding comes before the test for zero, so -0.001 under "0.00" shows "0,00" without a
    // minus, or the zero section when there is one.
    d.round(pattern.maxDecimals);
    if (d.isZero() && sections.size() >= 3 && !sections.at(2).isEmpty())
        return NumberPattern(sections.at(2)).render(d, false);
    // The negative section carries its own sign, if any.
    return pattern.render(d, negative && index == 0 && !d.isZero());
}

// An invalid date gives empty text. Any hour letters in the format show midnight.
QString formatDate(const QDate &date, const QString &format)
{
    if (!date.isValid())
        return {};
    if (format.isEmpty())
        return defaultMoment(date, QTime(0, 0));
    return formatMoment(date, QTime(0, 0), format);
}

QString formatDateTime(const QDateTime &dateTime, const QString &format)
{
    if (!dateTime.isValid())
        return {};
    const QTime time = dateTime.time().isValid() ? dateTime.time() : QTime(0, 0);
    if (format.isEmpty())
        return defaultMoment(dateTime.date(), time);
    return formatMoment(dateTime.date(), time, format);
}

// The whole text must fit one of the layouts, tried in this order; a date alone gets midnight as
// its time. The result is invalid when none fits.
QDateTime parseDateTime(const QString &text)
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    for (const char *format : {"d/M/yyyy", "d/M/yy", "d/M/yyyy H:mm:ss", "d/M/yyyy H:mm"}) {
        const QDateTime when = spanish.toDateTime(text, QString::fromLatin1(format));
        if (when.isValid())
            return when;
    }
    return {};
}

bool parseNumber(const QString &text, double *out)
{
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    QByteArray number;
    // Checks the bound itself, so the loops below may run up to the end of the text.
    const auto isDigit = [&](qsizetype at) { return at < n && t.at(at) >= QLatin1Char('0') && t.at(at) <= QLatin1Char('9'); };
    const auto isSign = [&](qsizetype at) { return at < n && (t.at(at) == QLatin1Char('+') || t.at(at) == QLatin1Char('-')); };
    const auto take = [&]() { number += static_cast<char>(t.at(i++).unicode()); };

    if (isSign(i))
        take();

    // Integer digits; '.' separates groups of three, the first of one to three.
    int digits = 0;
    // Digits since the last dot.
    int group = 0;
    bool grouped = false;
    while (i < n) {
        if (isDigit(i)) {
            take();
            ++digits;
            ++group;
        } else if (t.at(i) == groupSeparator) {
            // Refuses ".5" (no digits before the dot), "1234.567" (first group too long) and
            // "1.23.456" (inner group too short).
            if (group == 0 || group > 3 || (grouped && group != 3))
                return false;
            grouped = true;
            group = 0;
            ++i;
        } else {
            break;
        }
    }
    // The last group has no dot after it to check it.
    if (grouped && group != 3)
        return false;

    if (i < n && t.at(i) == decimalComma) {
        number += '.';
        ++i;
        while (isDigit(i)) {
            take();
            ++digits;
        }
    }
    // Digits on either side of the comma count; a lone sign or comma is no number.
    if (digits == 0)
        return false;

    // Accepts the exponent form that general writes, such as "1,5E20".
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        number += 'e';
        ++i;
        if (isSign(i))
            take();
        if (!isDigit(i))
            return false;
        while (isDigit(i))
            take();
    }
    // Anything left over, such as a unit or an inner space, refuses the whole text.
    if (i != n)
        return false;

    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    if (out)
        *out = value;
    return true;
}

} // namespace db
