#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Display formats in the notation fields carry ("#,##0.00", "0.0",
// "dd/mm/yyyy"), always rendered as in Spain: decimal comma, '.' grouping of
// every number of four digits or more, day/month/year. The rendering is our
// own rather than QLocale's, whose Spanish data leaves four-digit numbers
// ungrouped.
namespace db {

// Number formats: '0' a digit always shown, '#' a digit shown when
// significant, '.' the decimal point (shown as ','), ',' anywhere before it
// turns grouping on. Text before and after the digits is kept; quoted text
// ("..." or '...') is taken literally. Up to three ';'-separated sections
// serve positive, negative (written without its sign) and zero values.
//
// Rounding is half away from zero, applied to the value's 15-significant-
// digit decimal form: 10.25 -> "10,3" and 1.15 -> "1,2" under "0.0", as the
// value was typed, though 1.15's binary form lies just below it. A value
// that rounds to zero shows no sign (-0.004 -> "0,00").
//
// An empty format gives the shortest form of up to 15 significant digits:
// 12.5 -> "12,5", 3 -> "3"; exponent form ("1E20", "1E-5") for values of
// more than 15 integer digits or below 0.0001.
QString formatNumber(double value, const QString &format);

// Date formats, letters in either case: d, dd, ddd, dddd (day, two-digit
// day, short and long day name), ddddd (dd/mm/yyyy), dddddd (long date);
// m, mm, mmm, mmmm (month, or minutes right after an hour: "hh:mm"); yy,
// yyyy; h, hh; n, nn (minutes); s, ss; z, zzz (milliseconds); am/pm, a/p
// (12-hour clock); t, tt (hh:nn, hh:nn:ss); c (the default below). Quoted
// text is literal, as is any other character.
//
// An empty format gives "dd/mm/yyyy", followed by " hh:nn:ss" for a date and
// time whose time is not midnight. An invalid (null) date gives empty text.
QString formatDate(const QDate &date, const QString &format = {});
QString formatDateTime(const QDateTime &dateTime, const QString &format = {});

// A number as a Spanish user types it: optional sign, digits with '.'
// separating groups of exactly three, an optional decimal comma and an
// optional exponent ("1,5E3"). Blanks around it are ignored. False for
// anything else, empty text and overflow included; *out is then untouched.
bool parseNumber(const QString &text, double *out);

// A date, or a date and time, as a Spanish user types it: day/month/year
// ("d/M/yyyy", "d/M/yy"), optionally followed by "H:mm:ss" or "H:mm". A day
// its month lacks ("31/04/2026", "29/02/2027") makes no date. Invalid for
// anything else.
QDateTime parseDateTime(const QString &text);

} // namespace db
