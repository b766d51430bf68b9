/*
 * Checks that db::formatNumber, formatDateTime and formatDate turn values into text under a format
 * string, with a decimal comma, dots between groups and Spanish day and month names, and that
 * parseNumber reads such numbers back. Test slots come in pairs: the _data half fills a table, and
 * Qt Test then runs the other half once per row. The two halves meet only through column names, so
 * a name in QFETCH has to match one in addColumn. The last pair feeds formatNumber's output to
 * parseNumber, which ties both to one notation. Rows share no state and can run in any order.
 */
#include "platform/db/DisplayFormat.h"

#include <QTest>

#include <limits>

// Qt Test finds the private slots through the meta-object and pairs them by name, so renaming a
// slot without its _data half would leave it with no rows to fetch.
class DisplayFormatTest : public QObject {
    Q_OBJECT

private slots:
    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");

        // In the format a comma asks for grouping and a dot marks the decimals, while the output
        // uses them the other way round: 1234.5 becomes 1.234,50.
        const QString money = QStringLiteral("#,##0.00");
        QTest::newRow("money: four digits grouped") << 1234.5 << money << "1.234,50";
        QTest::newRow("money: two decimals") << 12.5 << money << "12,50";
        QTest::newRow("money: zero") << 0.0 << money << "0,00";
        QTest::newRow("money: below one") << 0.5 << money << "0,50";
        QTest::newRow("money: three digits") << 100.0 << money << "100,00";
        QTest::newRow("money: millions") << 1234567.891 << money << "1.234.567,89";
        QTest::newRow("money: negative") << -1234.5 << money << "-1.234,50";
        // A half goes away from zero on both sides, so -0.005 becomes -0,01 and not zero.
        QTest::newRow("money: half a cent away from zero") << -0.005 << money << "-0,01";
        // The sign is settled after rounding: -0.004 has no digit left at two decimals, so the
        // minus goes too.
        QTest::newRow("money: rounds to zero, no sign") << -0.004 << money << "0,00";
        // Grouping has to follow rounding, because 999.995 has three integer digits before it and
        // four after.
        QTest::newRow("money: rounding carries into a new group") << 999.995 << money << "1.000,00";
        // The double nearest to 1.005 lies slightly below it, so rounding the binary value would
        // give 1,00. The expected 1,01 needs rounding on the short decimal form.
        QTest::newRow("money: decimal form, not binary") << 1.005 << money << "1,01";
        QTest::newRow("money: large") << 1e15 << money << "1.000.000.000.000.000,00";

        const QString oneDecimal = QStringLiteral("0.0");
        QTest::newRow("one decimal: whole") << 6.0 << oneDecimal << "6,0";
        // 10.25 is exact in binary, so this is a true tie; rounding half to even would give 10,2.
        QTest::newRow("one decimal: half away from zero") << 10.25 << oneDecimal << "10,3";
        QTest::newRow("one decimal: negative half") << -10.25 << oneDecimal << "-10,3";
        QTest::newRow("one decimal: 1.15 as typed") << 1.15 << oneDecimal << "1,2";
        QTest::newRow("one decimal: rounds down") << 2.44 << oneDecimal << "2,4";
        QTest::newRow("one decimal: carry") << 9.96 << oneDecimal << "10,0";
        QTest::newRow("one decimal: no grouping") << 1234.56 << oneDecimal << "1234,6";
        QTest::newRow("one decimal: small") << 0.04 << oneDecimal << "0,0";

        // A null format selects the general style: up to fifteen significant digits, no grouping
        // and no trailing zeros.
        const QString general;
        QTest::newRow("general: 12.5") << 12.5 << general << "12,5";
        QTest::newRow("general: whole") << 3.0 << general << "3";
        QTest::newRow("general: 0.1") << 0.1 << general << "0,1";
        // The sum is 0.30000000000000004 as a double; cutting it to fifteen significant digits
        // removes the tail.
        QTest::newRow("general: 0.1 + 0.2") << 0.1 + 0.2 << general << "0,3";
        QTest::newRow("general: a third") << 1.0 / 3 << general << "0,333333333333333";
        QTest::newRow("general: negative") << -2.75 << general << "-2,75";
        QTest::newRow("general: zero") << 0.0 << general << "0";
        QTest::newRow("general: fifteen digits, no grouping") << 123456789012345.0 << general << "123456789012345";
        // 1e15 needs sixteen integer digits, one more than the row above, and so switches to an
        // exponent, written without a plus sign or padding.
        QTest::newRow("general: sixteen digits") << 1e15 << general << "1E15";
        QTest::newRow("general: exponent with decimals") << 1.5e20 << general << "1,5E20";
        QTest::newRow("general: 0.0001") << 0.0001 << general << "0,0001";
        // Small values switch as well: 0.0001 is still written out, one power of ten lower is not.
        QTest::newRow("general: 0.00001") << 0.00001 << general << "1E-5";

        // Qt Test turns plain C strings streamed into a row into QString, so they fit the QString
        // columns.
        QTest::newRow("0 rounds to a whole") << 2.5 << "0" << "3";
        QTest::newRow("# rounds to a whole") << 3.4 << "#" << "3";
        QTest::newRow("leading zeros") << 7.0 << "000" << "007";
        QTest::newRow("# hides a zero integer") << 0.5 << "#.##" << ",5";
        QTest::newRow("optional decimals") << 2.5 << "0.##" << "2,5";
        // When no optional decimal is left, the decimal comma disappears along with the digits.
        QTest::newRow("optional decimals, none left") << 2.0 << "0.##" << "2";
        QTest::newRow("required then optional decimals") << 2.0 << "0.0#" << "2,0";
        QTest::newRow("required then optional, rounded") << 2.345 << "0.0#" << "2,35";
        // The comma's place in the pattern doesn't set the group size; groups are still of three
        // digits.
        QTest::newRow("grouping comma anywhere before the point") << 1234567.0 << "0,000" << "1.234.567";
        QTest::newRow("text after") << 1234.0 << "#,##0 €" << "1.234 €";
        QTest::newRow("quoted text before") << 3.0 << "\"Total: \"0.00" << "Total: 3,00";
        // Quotes shield the characters that would otherwise act as format, including the
        // semicolon, which would start a new section.
        QTest::newRow("single-quoted text with format characters") << 5.0 << "0 '#0.;'" << "5 #0.;";
        // Sections are for positive, negative and zero values in turn. A negative section gets the
        // magnitude, so the brackets stand in for the minus sign.
        QTest::newRow("negative section") << -5.0 << "0.00;(0.00);cero" << "(5,00)";
        QTest::newRow("zero section") << 0.0 << "0.00;(0.00);cero" << "cero";
        // The zero section is chosen by the rounded value: 0.001 is positive but shows as 0.00 at
        // two decimals.
        QTest::newRow("zero section after rounding") << 0.001 << "0.00;(0.00);cero" << "cero";
        // With the negative section empty, the first one is used and the minus sign comes back.
        QTest::newRow("empty negative section uses the first") << -5.0 << "0.00;;cero" << "-5,00";
        // Values that are not finite bypass the format and give fixed words.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << money << "NAN";
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << money << "-INF";
    }

    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(db::formatNumber(value, format), expected);
    }

    void formatDateTime_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");

        // One-digit hour, minute and second show whether padding is applied, and month 12 differs
        // from minute 5, so a mix-up of the two meanings of mm would show.
        const QDateTime monday(QDate(2026, 12, 14), QTime(9, 5, 7, 42));
        const QDateTime midnight(QDate(2026, 12, 14), QTime(0, 0));
        const QDateTime march(QDate(2026, 3, 5), QTime(15, 30));
        QTest::newRow("day/month/year") << monday << "dd/mm/yyyy" << "14/12/2026";
        QTest::newRow("upper-case letters") << monday << "DD/MM/YYYY" << "14/12/2026";
        QTest::newRow("unpadded, two-digit year") << march << "d/m/yy" << "5/3/26";
        QTest::newRow("padded") << march << "dd/mm/yyyy" << "05/03/2026";
        // mm is ambiguous: straight after an hour it means minutes, otherwise the month. nn means
        // minutes without depending on its neighbours.
        QTest::newRow("mm after hh is minutes") << monday << "dd/mm/yyyy hh:mm" << "14/12/2026 09:05";
        QTest::newRow("m after h is minutes") << monday << "h:m" << "9:5";
        QTest::newRow("mm after a date is the month") << monday << "hh:nn dd/mm" << "09:05 14/12";
        QTest::newRow("nn and ss") << monday << "hh:nn:ss" << "09:05:07";
        QTest::newRow("milliseconds") << monday << "ss.zzz" << "07.042";
        QTest::newRow("names") << monday << "dddd d 'de' mmmm" << "lunes 14 de diciembre";
        QTest::newRow("long date") << monday << "dddddd" << "lunes, 14 de diciembre de 2026";
        QTest::newRow("short date") << monday << "ddddd" << "14/12/2026";
        QTest::newRow("iso order") << monday << "yyyy-mm-dd" << "2026-12-14";
        // The am/pm marker also changes how the hour before it is written, 15 becoming 3, so the
        // format must be examined beyond the hour letter.
        QTest::newRow("12-hour clock") << march << "h:nn am/pm" << "3:30 pm";
        QTest::newRow("12-hour clock, upper") << monday << "hh AM/PM" << "09 AM";
        QTest::newRow("quoted letters are literal") << monday << "\"day\" d" << "day 14";
        QTest::newRow("t and tt") << monday << "t|tt" << "09:05|09:05:07";
        // An empty format gives date and time, but the time is left out when it is exactly
        // midnight, as the next row shows.
        QTest::newRow("default with a time") << monday << "" << "14/12/2026 09:05:07";
        QTest::newRow("default at midnight") << midnight << "" << "14/12/2026";
        QTest::newRow("c") << monday << "c" << "14/12/2026 09:05:07";
        QTest::newRow("null") << QDateTime() << "dd/mm/yyyy" << "";
    }

    void formatDateTime()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(db::formatDateTime(moment, format), expected);
    }

    void formatDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");

        QTest::newRow("format") << QDate(2026, 12, 14) << "dd/mm/yyyy" << "14/12/2026";
        QTest::newRow("default") << QDate(2026, 12, 14) << "" << "14/12/2026";
        QTest::newRow("default, one-digit day and month") << QDate(2027, 1, 2) << "" << "02/01/2027";
        // A date has no time of its own, so time letters are filled in as 00:00 and not dropped.
        QTest::newRow("time letters read midnight") << QDate(2026, 12, 14) << "dd/mm hh:nn" << "14/12 00:00";
        QTest::newRow("null") << QDate() << "" << "";
    }

    void formatDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(db::formatDate(date, format), expected);
    }

    // Rows with ok set to false hold 0.0 just to fill the column; the test does not compare
    // against it.
    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("expected");

        QTest::newRow("decimal comma") << "12,5" << true << 12.5;
        QTest::newRow("grouped, blanks around") << "  1.234,50 " << true << 1234.5;
        QTest::newRow("two groups") << "1.234.567" << true << 1234567.0;
        QTest::newRow("ungrouped") << "1234567,25" << true << 1234567.25;
        QTest::newRow("minus") << "-3" << true << -3.0;
        QTest::newRow("plus") << "+7,25" << true << 7.25;
        // Digits may be missing on one side of the comma but not on both; a lone comma is refused
        // further down.
        QTest::newRow("no integer part") << ",5" << true << 0.5;
        QTest::newRow("no decimals after the comma") << "5," << true << 5.0;
        QTest::newRow("exponent") << "1,5E3" << true << 1500.0;
        QTest::newRow("negative exponent") << "2e-2" << true << 0.02;
        // Grouping and exponent combine: 1.000 is one thousand, times ten, with the sign applied.
        QTest::newRow("grouped with exponent") << "-1.000e+1" << true << -10000.0;

        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blanks") << "   " << false << 0.0;
        // A dot is accepted only as a group separator with exactly three digits after it, so 12.5
        // is refused and not misread as 125 or 12,5.
        QTest::newRow("dot as decimal point") << "12.5" << false << 0.0;
        QTest::newRow("group of two") << "1.23" << false << 0.0;
        QTest::newRow("group of four") << "1.2345" << false << 0.0;
        QTest::newRow("first group of four") << "1234.567" << false << 0.0;
        QTest::newRow("leading dot") << ".123" << false << 0.0;
        QTest::newRow("double dot") << "1..234" << false << 0.0;
        QTest::newRow("trailing dot") << "1.234." << false << 0.0;
        QTest::newRow("dot after the comma") << "1.234,5.6" << false << 0.0;
        QTest::newRow("two commas") << "12,5,3" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("inner blank") << "1 234" << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
        QTest::newRow("comma only") << "," << false << 0.0;
        QTest::newRow("two signs") << "--1" << false << 0.0;
        QTest::newRow("exponent without digits") << "1,5e+" << false << 0.0;
        QTest::newRow("exponent alone") << "E5" << false << 0.0;
        // The value is beyond the range of a double, and that counts as a failure instead of
        // giving infinity.
        QTest::newRow("overflow") << "1E400" << false << 0.0;
        QTest::newRow("non-ASCII digits") << "\u0661\u0662" << false << 0.0;
    }

    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, expected);
        // A marker that no row expects, so a write to the output on failure can be noticed: a
        // refused text must leave the caller's variable as it was.
        const double untouched = -999.0;
        double value = untouched;
        QCOMPARE(db::parseNumber(text, &value), ok);
        QCOMPARE(value, ok ? expected : untouched);
    }

    // Values here have no more decimals than their format shows. 1234567.891 under the money
    // format would come back as 1234567.89 and fail.
    void parseNumberReadsWhatFormatNumberWrites_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");

        QTest::newRow("money") << 1234567.89 << "#,##0.00";
        QTest::newRow("negative money") << -1234.5 << "#,##0.00";
        QTest::newRow("one decimal") << 1234.5 << "0.0";
        QTest::newRow("general") << 0.1 << "";
        QTest::newRow("general with exponent") << 1.5e20 << "";
    }

    void parseNumberReadsWhatFormatNumberWrites()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        double read = 0;
        QVERIFY(db::parseNumber(db::formatNumber(value, format), &read));
        // QCOMPARE compares doubles with a small relative tolerance, so this asks for the same
        // number, not for identical bits.
        QCOMPARE(read, value);
    }
};

// Supplies main with a core application and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DisplayFormatTest)
#include "tst_display_format.moc"
