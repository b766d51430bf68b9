/*
 * Pins down how db::EditMask reads a mask of up to three parts split by semicolons (pattern,
 * whether literals are stored, blank character) and uses it to guide text entry. editText turns a
 * stored value into padded text for an edit, transform accepts, changes or refuses one typed
 * character at a position, firstMissingPosition checks the entry, and valueFromEditText makes the
 * value to store. typingAnEntry runs these steps in that order, while the other tests take them
 * singly. roundTrip checks that the two conversions undo each other. Each test builds its own
 * masks, so the tests share nothing but the table of text lengths.
 */
#include "platform/db/EditMask.h"

#include <QTest>

namespace {

// The ">" + N x "c" masks of the upper-case text fields.
const int kTextLengths[] = {5, 9, 12, 13, 15, 25, 30, 32, 40, 48, 50, 60, 78, 81, 115, 150};

// For n = 5 this gives ">ccccc;0; ": five optional positions in upper case, literals not stored,
// and a space as the blank. The space after the last semicolon is therefore part of the mask.
QString textMask(int n) { return QLatin1Char('>') + QString(n, QLatin1Char('c')) + QStringLiteral(";0; "); }

} // namespace

// Positions count from zero over the characters shown in the edit, literals included, and the same
// index is used by transform, isLiteral and firstMissingPosition.
class EditMaskTest : public QObject {
    Q_OBJECT

private slots:
    void parts_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("savesLiterals");
        QTest::addColumn<QChar>("blank");
        QTest::addColumn<bool>("rightAligned");

        const QChar space(u' ');
        const QChar underscore(u'_');
        QTest::newRow("ten digits") << "0000000000;0;_" << 10 << false << underscore << false;
        QTest::newRow("six upper") << ">cccccc;0; " << 6 << false << space << false;
        // With the second and third parts absent, literals are stored and the blank is an
        // underscore.
        QTest::newRow("one part: literals saved, '_' blank") << "00000" << 5 << true << underscore << false;
        QTest::newRow("nine right-aligned") << "!999999999;1; " << 9 << true << space << true;
        QTest::newRow("two right-aligned") << "!00;1; " << 2 << true << space << true;
        QTest::newRow("six right-aligned") << "!000000;1; " << 6 << true << space << true;
        QTest::newRow("seven right-aligned") << "!0000000;1; " << 7 << true << space << true;
        QTest::newRow("two digits") << "00;0; " << 2 << false << space << false;
        QTest::newRow("up to ten digits") << "9999999999;0; " << 10 << false << space << false;
        QTest::newRow("two parts: blank defaults") << "000;0" << 3 << false << underscore << false;
        // A third part that is present but empty acts like a missing one; a blank of space has to
        // be written out.
        QTest::newRow("empty blank part defaults") << "000;0;" << 3 << false << underscore << false;
        // A backslash makes the next character a literal and takes no position itself. The plain
        // space is a literal too, so the count is three literals and six digits, nine in all.
        QTest::newRow("escaped literals") << "\\(000\\) 000;0;*" << 9 << false << QChar(u'*') << false;
        // Only L, l and a count here. The case directives and the exclamation mark add nothing to
        // the length, and the mark right-aligns even in the middle of the pattern.
        QTest::newRow("directives take no position") << "<>L<l>!a" << 3 << true << underscore << true;
        for (int n : kTextLengths)
            QTest::newRow(qPrintable(textMask(n))) << textMask(n) << n << false << space << false;
    }

    void parts()
    {
        QFETCH(QString, mask);
        QFETCH(int, length);
        QFETCH(bool, savesLiterals);
        QFETCH(QChar, blank);
        QFETCH(bool, rightAligned);

        const db::EditMask m(mask);
        QVERIFY(!m.isEmpty());
        // stored() gives back the whole mask text, all parts included, not just the pattern.
        QCOMPARE(m.stored(), mask);
        QCOMPARE(m.length(), length);
        QCOMPARE(m.savesLiterals(), savesLiterals);
        QCOMPARE(m.blank(), blank);
        QCOMPARE(m.isRightAligned(), rightAligned);
    }

    void noMask()
    {
        // Braces are needed: with parentheses, C++ would read this line as the declaration of a
        // function.
        const db::EditMask m{QString()};
        QVERIFY(m.isEmpty());
        QCOMPARE(m.length(), 0);
        // Although the length is 0, text is not cut to it. Without a mask both conversions pass
        // text through, and the trailing space in the next check survives too.
        QCOMPARE(m.editText(QStringLiteral("abc")), QStringLiteral("abc"));
        QCOMPARE(m.valueFromEditText(QStringLiteral("abc ")), QStringLiteral("abc "));
        QCOMPARE(m.firstMissingPosition(QString()), -1);
        // There are no positions to type into, so transform refuses; a null QChar is its refusal.
        QVERIFY(m.transform(0, u'a').isNull());
        QVERIFY(db::EditMask().isEmpty());
    }

    void positions()
    {
        const db::EditMask m(QStringLiteral("\\(0\\)9-l\\\\"));
        QCOMPARE(m.length(), 7);
        const bool literal[] = {true, false, true, false, true, false, true};
        // Only the 0 must be filled in; 9 and l accept input but may stay blank, and literals
        // don't count as required.
        const bool required[] = {false, true, false, false, false, false, false};
        // The zeros stand for null characters, which literalAt returns at positions that take
        // input.
        const char16_t shown[] = {u'(', 0, u')', 0, u'-', 0, u'\\'};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(m.isLiteral(i), literal[i]);
            QCOMPARE(m.isRequired(i), required[i]);
            QCOMPARE(m.literalAt(i), QChar(shown[i]));
        }
        // Positions outside the mask, on either side, answer false, so callers can probe them
        // without checking the range first.
        QVERIFY(!m.isLiteral(-1));
        QVERIFY(!m.isLiteral(7));
        QVERIFY(!m.isRequired(7));
    }

    void transform_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("position");
        QTest::addColumn<QChar>("typed");
        QTest::addColumn<QChar>("expected"); // null: refused

        // A default QChar is null, the same value transform returns when it refuses a character.
        const QChar refused;
        QTest::newRow("0 takes a digit") << "0000000000;0;_" << 3 << QChar(u'7') << QChar(u'7');
        QTest::newRow("0 refuses a letter") << "0000000000;0;_" << 3 << QChar(u'a') << refused;
        QTest::newRow("0 refuses a sign") << "00;0; " << 0 << QChar(u'-') << refused;
        // A space is refused even though it is this mask's blank character: transform judges typed
        // characters, not unfilled positions.
        QTest::newRow("0 refuses a space") << "00;0; " << 0 << QChar(u' ') << refused;
        QTest::newRow("0 refuses a non-ASCII digit") << "00;0; " << 0 << QChar(u'\u0663') << refused;
        QTest::newRow("9 takes a digit") << "!999999999;1; " << 8 << QChar(u'0') << QChar(u'0');
        QTest::newRow("9 refuses a comma") << "9999999999;0; " << 0 << QChar(u',') << refused;
        QTest::newRow("# takes a plus") << "#99" << 0 << QChar(u'+') << QChar(u'+');
        QTest::newRow("# takes a minus") << "#99" << 0 << QChar(u'-') << QChar(u'-');
        QTest::newRow("# takes a digit") << "#99" << 0 << QChar(u'4') << QChar(u'4');
        QTest::newRow("# refuses a letter") << "#99" << 0 << QChar(u'x') << refused;
        QTest::newRow("L takes ñ") << "LL" << 1 << QChar(u'ñ') << QChar(u'ñ');
        QTest::newRow("L refuses a digit") << "LL" << 1 << QChar(u'1') << refused;
        // Optional means that the position may stay blank, not that a space can be typed there.
        QTest::newRow("l refuses a space") << "ll" << 0 << QChar(u' ') << refused;
        QTest::newRow("A takes a digit") << "Aa" << 0 << QChar(u'5') << QChar(u'5');
        QTest::newRow("a takes a letter") << "Aa" << 1 << QChar(u'Z') << QChar(u'Z');
        QTest::newRow("a refuses a dash") << "Aa" << 1 << QChar(u'-') << refused;
        QTest::newRow("> upper-cases a") << ">cccccc;0; " << 0 << QChar(u'a') << QChar(u'A');
        QTest::newRow("> upper-cases ñ") << ">cccccc;0; " << 5 << QChar(u'ñ') << QChar(u'Ñ');
        QTest::newRow("> upper-cases á") << textMask(150) << 149 << QChar(u'á') << QChar(u'Á');
        QTest::newRow("> upper-cases ü") << textMask(5) << 2 << QChar(u'ü') << QChar(u'Ü');
        QTest::newRow("> keeps ß, whose capital is two letters") << textMask(5) << 0 << QChar(u'ß') << QChar(u'ß');
        QTest::newRow("> keeps a digit") << textMask(30) << 4 << QChar(u'5') << QChar(u'5');
        // The capital of µ is the Greek Μ, which WIN1252 cannot hold; the
        // capital of ß is two letters: both stay as typed, in every upper-case
        // mask and at every position, so the text keeps its length.
        for (int n : kTextLengths) {
            // The first and last positions are tried for both letters in each of the sixteen
            // masks, which adds 64 rows.
            for (int position : {0, n - 1}) {
                QTest::addRow("%s at %d keeps µ", qPrintable(textMask(n)), position)
                    << textMask(n) << position << QChar(0x00B5) << QChar(0x00B5);
                QTest::addRow("%s at %d keeps ß", qPrintable(textMask(n)), position)
                    << textMask(n) << position << QChar(0x00DF) << QChar(0x00DF);
            }
        }
        // This capital lies at 0x178, above the single-byte range, yet it must be produced. A rule
        // that refused capitals above 0xFF would stop µ from changing but break this row.
        QTest::newRow("> turns ÿ into Ÿ, both WIN1252") << textMask(5) << 1 << QChar(0x00FF) << QChar(0x0178);
        QTest::newRow("< keeps µ") << "<LL" << 0 << QChar(0x00B5) << QChar(0x00B5);
        // c takes any of the printable characters tried here, spaces included, unlike l and a; the
        // tab below is refused.
        QTest::newRow("c takes a space") << textMask(30) << 4 << QChar(u' ') << QChar(u' ');
        QTest::newRow("c takes punctuation") << textMask(30) << 4 << QChar(u'/') << QChar(u'/');
        QTest::newRow("c refuses a control character") << textMask(30) << 4 << QChar(u'\t') << refused;
        QTest::newRow("< lower-cases Ñ") << "<LL" << 0 << QChar(u'Ñ') << QChar(u'ñ');
        // A case directive holds from where it stands until the next one, so position 1 is free of
        // the upper case while position 0, in the row below, still has it.
        QTest::newRow("<> stops the upper case") << ">l<>l" << 1 << QChar(u'a') << QChar(u'a');
        QTest::newRow("before <> still upper") << ">l<>l" << 0 << QChar(u'a') << QChar(u'A');
        QTest::newRow("< after > wins") << ">l<l" << 1 << QChar(u'Q') << QChar(u'q');
        // Typing a literal at its own position succeeds; another character there is refused, not
        // moved on to the next free position.
        QTest::newRow("literal takes itself") << "00-00;0;_" << 2 << QChar(u'-') << QChar(u'-');
        QTest::newRow("literal refuses a digit") << "00-00;0;_" << 2 << QChar(u'5') << refused;
        // The mask is \00, where the first zero is a literal and the second a digit position, so 5
        // is refused at position 0.
        QTest::newRow("escaped 0 is a literal") << "\\00" << 0 << QChar(u'5') << refused;
        QTest::newRow("past the end") << "00;0; " << 2 << QChar(u'1') << refused;
        QTest::newRow("before the start") << "00;0; " << -1 << QChar(u'1') << refused;
    }

    void transform()
    {
        QFETCH(QString, mask);
        QFETCH(int, position);
        QFETCH(QChar, typed);
        QFETCH(QChar, expected);
        QCOMPARE(db::EditMask(mask).transform(position, typed), expected);
    }

    void firstMissingPosition_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");

        QTest::newRow("ten of ten digits") << "0000000000;0;_" << "1234567890" << -1;
        QTest::newRow("five of ten digits") << "0000000000;0;_" << "12345_____" << 5;
        QTest::newRow("first digit missing") << "0000000000;0;_" << "_234567890" << 0;
        QTest::newRow("hole in the middle") << "0000000000;0;_" << "1234_67890" << 4;
        // An entry with nothing filled in counts as complete, even though the ten positions are
        // required. The check starts to demand them once one is filled.
        QTest::newRow("all blank is an empty entry") << "0000000000;0;_" << "__________" << -1;
        QTest::newRow("no text is an empty entry") << "0000000000;0;_" << "" << -1;
        // Positions beyond the end of the text count as blank, so the first one missing is 3.
        QTest::newRow("short text: the rest is unfilled") << "0000000000;0;_" << "123" << 3;
        QTest::newRow("five of five") << "00000" << "50001" << -1;
        QTest::newRow("four of five") << "00000" << "5000_" << 4;
        QTest::newRow("optional text") << ">cccccc;0; " << "AB    " << -1;
        QTest::newRow("optional text, empty") << ">cccccc;0; " << "      " << -1;
        QTest::newRow("optional digits, right-aligned") << "!999999999;1; " << "    31245" << -1;
        QTest::newRow("optional digits, one") << "9999999999;0; " << "7         " << -1;
        // The result is the position in the text, not a count of missing digits: with right
        // alignment the gap is in front, at 0.
        QTest::newRow("one of two right-aligned") << "!00;1; " << " 5" << 0;
        QTest::newRow("two of two right-aligned") << "!00;1; " << "05" << -1;
        QTest::newRow("four of six") << "!000000;1; " << "  1234" << 0;
        QTest::newRow("seven of seven") << "!0000000;1; " << "1234567" << -1;
        QTest::newRow("six of seven") << "!0000000;1; " << " 234567" << 0;
        QTest::newRow("one of two") << "00;0; " << "1 " << 1;
        // A character that the position would refuse counts as missing, so text that did not pass
        // through transform is checked as well.
        QTest::newRow("a letter does not fill a digit") << "00;0; " << "1x" << 1;
        // The dash at 2 is skipped but still counted, which puts the missing digit at 4.
        QTest::newRow("literals are not positions to fill") << "00-00;0;_" << "12-3_" << 4;
        // The dash alone doesn't make an entry, so this is as empty as the row of blanks above.
        QTest::newRow("only literals shown is empty") << "00-00;0;_" << "__-__" << -1;
    }

    void firstMissingPosition()
    {
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(db::EditMask(mask).firstMissingPosition(text), expected);
    }

    // Values that go to the edit and come back unchanged.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("edit");

        QTest::newRow("ten digits") << "0000000000;0;_" << "1234567890" << "1234567890";
        // An empty value stands for NULL and is shown as blanks over the full length; the way back
        // gives the empty value again.
        QTest::newRow("ten digits, NULL") << "0000000000;0;_" << "" << "__________";
        // The edit is filled up to six characters and the trailing blank is dropped on the way
        // back, while the space inside the value is kept.
        QTest::newRow("text with a space") << ">cccccc;0; " << "AB CD" << "AB CD ";
        QTest::newRow("text with a leading space") << ">cccccc;0; " << " AB" << " AB   ";
        QTest::newRow("text, NULL") << ">cccccc;0; " << "" << "      ";
        QTest::newRow("five digits") << "00000" << "50001" << "50001";
        QTest::newRow("five digits, NULL") << "00000" << "" << "_____";
        QTest::newRow("nine of nine") << "!999999999;1; " << "123456789" << "123456789";
        // When literals are stored, right alignment keeps its padding in the value: four spaces
        // and five digits make nine characters.
        QTest::newRow("five of nine, padded") << "!999999999;1; " << "    31245" << "    31245";
        QTest::newRow("nine, NULL") << "!999999999;1; " << "" << "         ";
        QTest::newRow("two right-aligned") << "!00;1; " << "07" << "07";
        QTest::newRow("six right-aligned") << "!000000;1; " << "123456" << "123456";
        QTest::newRow("seven right-aligned") << "!0000000;1; " << "1234567" << "1234567";
        QTest::newRow("two digits") << "00;0; " << "07" << "07";
        QTest::newRow("up to ten digits") << "9999999999;0; " << "12345" << "12345     ";
        // The same pattern with literals not stored drops the padding, so the value is just the
        // five digits.
        QTest::newRow("right-aligned, literals not saved") << "!999999999;0; " << "31245" << "    31245";
        QTest::newRow("literal saved") << "00-00;1;_" << "12-34" << "12-34";
        // The value has no dash; editText puts it in from the mask and valueFromEditText takes it
        // out.
        QTest::newRow("literal not saved") << "00-00;0;_" << "1234" << "12-34";
        QTest::newRow("escaped literals") << "\\(000\\) 000;0;_" << "976123" << "(976) 123";
        // With literals stored, blanks after the typed digits stay in the value as underscores and
        // are not trimmed.
        QTest::newRow("blank char kept when saved") << "99999;1;_" << "12___" << "12___";
        for (int n : kTextLengths) {
            // The sample has 24 characters, so longer masks get it whole and padded. Its spaces
            // are the 11th, 17th and 23rd characters, and no length cuts right after one; a
            // trailing space would be trimmed and the round trip would fail.
            const QString value = QStringLiteral("PEÑÍSCOLA, CALLE MAYOR 5").left(n);
            QTest::newRow(qPrintable(textMask(n))) << textMask(n) << value << value.leftJustified(n);
        }
    }

    void roundTrip()
    {
        QFETCH(QString, mask);
        QFETCH(QString, value);
        QFETCH(QString, edit);
        const db::EditMask m(mask);
        QCOMPARE(m.editText(value), edit);
        QCOMPARE(m.valueFromEditText(edit), value);
        // Complete and empty entries alike must pass the check, so an incomplete one does not
        // belong in this table.
        QCOMPARE(m.firstMissingPosition(edit), -1);
    }

    // These cases work in one direction only: the edit text is not in the form that editText would
    // give for the resulting value, or the entry is not complete.
    void valueFromEditText_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");

        // Blanks on the right move to the left: five digits followed by four spaces become four
        // spaces followed by five digits, still nine characters.
        QTest::newRow("typed on the left, stored right-aligned")
            << "!999999999;1; " << "31245    " << "    31245";
        QTest::newRow("right-aligned keeps an inner gap") << "!999999999;1; " << "  312 45 " << "   312 45";
        QTest::newRow("right-aligned, not saved") << "!999999999;0; " << " 31245   " << "31245";
        // A gap between digits is stored as a space, not as an underscore, so the digits after it
        // keep their places; the blanks at the end are dropped.
        QTest::newRow("inner blank becomes a space") << "0000000000;0;_" << "12_45_____" << "12 45";
        QTest::newRow("short edit text") << ">cccccc;0; " << "AB" << "AB";
        QTest::newRow("long edit text is cut") << "00;0; " << "1234" << "12";
        // With nothing typed the value is empty even if literals are stored, so a lone dash
        // doesn't reach the field.
        QTest::newRow("nothing typed is NULL, literals saved") << "00-00;1;_" << "__-__" << "";
        QTest::newRow("nothing typed is NULL, padded mask") << "!999999999;1; " << "         " << "";
        QTest::newRow("nothing typed is NULL, one-part mask") << "00000" << "_____" << "";
        // One typed digit is enough for the whole text to be kept, dash and blanks included.
        QTest::newRow("partial entry, literals saved") << "00-00;1;_" << "1_-__" << "1_-__";
    }

    void valueFromEditText()
    {
        QFETCH(QString, mask);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QCOMPARE(db::EditMask(mask).valueFromEditText(edit), value);
    }

    void editText_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("edit");

        QTest::newRow("unpadded value right-aligned") << "!999999999;1; " << "31245" << "    31245";
        QTest::newRow("short value, one-part mask") << "00000" << "12" << "12___";
        // editText leaves the case of a stored value alone; the upper-case directive acts on
        // characters passed through transform.
        QTest::newRow("stored case shown as it is") << ">cccccc;0; " << "abc" << "abc   ";
        QTest::newRow("long value cut at the end") << "0000000000;0;_" << "123456789012" << "1234567890";
        // A value too long loses characters on the side away from its alignment: of eleven digits
        // the last nine stay, where a left-aligned mask keeps the first ones.
        QTest::newRow("long value cut, right-aligned keeps the end") << "!999999999;0; " << "12345678901"
                                                                     << "345678901";
        // The reverse of the gap rule in valueFromEditText: a stored space is shown as the mask's
        // blank.
        QTest::newRow("space in an unsaved value shows as blank") << "0000;0;_" << "12 4" << "12_4";
        // A stored value is matched to the mask by position, so the slash falls on the literal's
        // place and is replaced by the dash.
        QTest::newRow("saved value's literals come from the mask") << "00-00;1;_" << "12/34" << "12-34";
    }

    void editText()
    {
        QFETCH(QString, mask);
        QFETCH(QString, value);
        QFETCH(QString, edit);
        QCOMPARE(db::EditMask(mask).editText(value), edit);
    }

    // What a data-aware edit does: transform every typed character into its
    // position, check the entry, store it.
    void typingAnEntry()
    {
        const db::EditMask m(textMask(12));
        // An empty value gives twelve spaces, and the loop depends on that: it replaces characters
        // in place, so the text must already have its full length.
        QString edit = m.editText(QString());
        const QString typed = QStringLiteral("peñíscola");
        for (int i = 0; i < typed.size(); ++i) {
            const QChar c = m.transform(i, typed.at(i));
            QVERIFY(!c.isNull());
            edit[i] = c;
        }
        QCOMPARE(m.firstMissingPosition(edit), -1);
        // Nine letters were typed into twelve positions, and the three spaces left over are
        // trimmed from the stored value.
        QCOMPARE(m.valueFromEditText(edit), QStringLiteral("PEÑÍSCOLA"));

        const db::EditMask digits(QStringLiteral("0000000000;0;_"));
        edit = digits.editText(QString());
        for (int i = 0; i < 7; ++i)
            edit[i] = digits.transform(i, QChar(u'1' + i));
        // The digits 1 to 7 fill positions 0 to 6 of ten, so the first required position still
        // blank is 7.
        QCOMPARE(digits.firstMissingPosition(edit), 7);
    }
};

// The mask logic is tested without widgets, so a main with no GUI application is enough.
QTEST_GUILESS_MAIN(EditMaskTest)
#include "tst_edit_mask.moc"
