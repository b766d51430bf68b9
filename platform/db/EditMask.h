#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace db {

// An entry mask in the stored notation fields carry, e.g. ">cccccc;0; ",
// "!999999999;1; ", "0000000000;0;_". Up to three ';'-separated parts:
//   1. the mask characters;
//   2. "0" when literal characters are not saved with the value, anything
//      else when they are (missing: saved);
//   3. the blank character shown in unfilled positions (missing: '_').
//
// Positions: '0' digit, '9' optional digit, '#' optional digit or sign,
// 'L'/'l' letter, 'A'/'a' letter or digit, 'C'/'c' any character (upper
// case required, lower case optional). Directives take no position: '>'
// upper-cases what follows, '<' lower-cases it, "<>" stops either, '!' lays
// a short entry to the right (unfilled positions first). '\' makes the next
// character a literal; any other character is a literal.
//
// The edit text is what the edit shows: one character per position, the
// blank character in unfilled ones. The value is what the field stores.
//
// An entry with no position filled is complete: an empty entry is allowed
// and valueFromEditText() gives empty text, which the field stores as NULL.
// Only a partly filled entry is checked for required positions.
//
// Storing: blank positions at the end (and, for '!', at both ends) are not
// part of the entry; those inside it become spaces. Without saved literals
// the value is just the entry ("!999999999;0; " with 31245 -> "31245").
// With saved literals the value keeps every position, literals included,
// and the entry is laid into them as the edit shows it: left-aligned, or
// right-aligned under '!', unfilled positions holding the blank character.
// So "!999999999;1; " stores 31245 as "    31245": the blank character is
// part of the saved text, and a stored value always lines up with the mask.
class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString &stored);

    const QString &stored() const { return stored_; }

    // No positions: the edit takes text as it is.
    bool isEmpty() const { return positions_.isEmpty(); }
    // Editable and literal positions.
    int length() const { return static_cast<int>(positions_.size()); }

    bool savesLiterals() const { return saveLiterals_; }
    QChar blank() const { return blank_; }
    bool isRightAligned() const { return rightAligned_; }

    bool isLiteral(int position) const;
    bool isRequired(int position) const;
    // The character a literal position shows; null for an editable one.
    QChar literalAt(int position) const;

    // The character to put at position for a typed one: case-converted under
    // the Spanish locale where '>' or '<' apply, one character for one and
    // never into one the database cannot hold (win1252::toUpper); null when
    // it does not fit there. A literal position takes only its own character.
    QChar transform(int position, QChar typed) const;

    // The first required position not filled with a fitting character, or -1
    // when all are filled or the entry is empty (see above).
    int firstMissingPosition(const QString &text) const;

    // The edit text for a stored value. Stored characters are shown as they
    // are; a value longer than the positions is cut (its end kept under '!').
    QString editText(const QString &value) const;
    // The value to store for an edit text (see above).
    QString valueFromEditText(const QString &editText) const;

private:
    enum class Kind : quint8 { Literal, Digit, DigitOrSign, Letter, LetterOrDigit, Any };
    enum class Case : quint8 { Keep, Upper, Lower };
    struct Position {
        Kind kind = Kind::Literal;
        bool required = false;
        Case letterCase = Case::Keep;
        QChar literal;
    };

    bool fits(const Position &position, QChar c) const;
    int editableCount() const;
    // The entry's characters, one per editable position, in order.
    QString entryOf(const QString &editText) const;
    // chars laid into the editable positions (left- or right-aligned), with
    // the mask's literals in between.
    QString layOut(const QString &chars) const;

    QString stored_;
    QList<Position> positions_;
    bool saveLiterals_ = true;
    bool rightAligned_ = false;
    QChar blank_ = QLatin1Char('_');
};

} // namespace db
