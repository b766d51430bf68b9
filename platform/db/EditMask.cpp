/*
 * Parses a stored entry mask once, in the constructor, into a list of positions, and answers from
 * that list which character may go where and how edit text and field value convert into each
 * other. Both conversions reduce their input to the entry, one character per editable position,
 * and use layOut() wherever literals have to be put back. Blanks between filled positions become
 * spaces in the value and turn back into blanks in the edit text. A mask without positions passes
 * text through both conversions unchanged.
 */
#include "platform/db/EditMask.h"

#include "platform/db/Win1252.h"

namespace db {

namespace {

// QChar::isDigit() would also accept the digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

EditMask::EditMask(const QString &stored)
    : stored_(stored)
{
    // Copied into each position as it is read, so a directive affects only the positions after it.
    Case letterCase = Case::Keep;
    qsizetype i = 0;
    for (; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == QLatin1Char(';'))
            break;
        Position position;
        position.letterCase = letterCase;
        switch (c.unicode()) {
        case '!':
            rightAligned_ = true;
            continue;
        case '>':
            letterCase = Case::Upper;
            continue;
        case '<':
            // The pair is consumed as one, or its '>' would be read next as the upper-case
            // directive.
            if (i + 1 < stored.size() && stored.at(i + 1) == QLatin1Char('>')) {
                ++i;
                letterCase = Case::Keep;
            } else {
                letterCase = Case::Lower;
            }
            continue;
        // The escaped character bypasses this switch: "\0" is a literal zero, and "\;" does not
        // end the mask characters.
        case '\\':
            // A trailing '\' stands for itself.
            if (i + 1 < stored.size())
                ++i;
            position.literal = stored.at(i);
            break;
        case '0': position.kind = Kind::Digit; position.required = true; break;
        case '9': position.kind = Kind::Digit; break;
        case '#': position.kind = Kind::DigitOrSign; break;
        case 'L': position.kind = Kind::Letter; position.required = true; break;
        case 'l': position.kind = Kind::Letter; break;
        case 'A': position.kind = Kind::LetterOrDigit; position.required = true; break;
        case 'a': position.kind = Kind::LetterOrDigit; break;
        case 'C': position.kind = Kind::Any; position.required = true; break;
        case 'c': position.kind = Kind::Any; break;
        default: position.literal = c; break;
        }
        positions_.append(position);
    }

    // The rest: ";save;blank". The blank part is taken as it is, a space
    // being the usual blank.
    if (i < stored.size()) {
        // For "0000000000;0;_" the rest is "0;_": the separator is at 1, save is "0" and the blank
        // is '_'. Only the first character after the separator counts; without one the default
        // blank stays.
        const QString rest = stored.mid(i + 1);
        const qsizetype separator = rest.indexOf(QLatin1Char(';'));
        const QString save = separator < 0 ? rest : rest.left(separator);
        saveLiterals_ = save != QLatin1String("0");
        if (separator >= 0 && separator + 1 < rest.size())
            blank_ = rest.at(separator + 1);
    }
}

bool EditMask::isLiteral(int position) const
{
    return position >= 0 && position < length() && positions_.at(position).kind == Kind::Literal;
}

bool EditMask::isRequired(int position) const
{
    return position >= 0 && position < length() && positions_.at(position).required;
}

QChar EditMask::literalAt(int position) const
{
    return isLiteral(position) ? positions_.at(position).literal : QChar();
}

bool EditMask::fits(const Position &position, QChar c) const
{
    switch (position.kind) {
    case Kind::Literal: return c == position.literal;
    case Kind::Digit: return isAsciiDigit(c);
    case Kind::DigitOrSign: return isAsciiDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-');
    // Unicode letters pass, so accented ones and 'ñ' fit.
    case Kind::Letter: return c.isLetter();
    case Kind::LetterOrDigit: return c.isLetter() || isAsciiDigit(c);
    case Kind::Any: return c.isPrint();
    }
    return false;
}

QChar EditMask::transform(int position, QChar typed) const
{
    if (position < 0 || position >= length())
        return {};
    const Position &p = positions_.at(position);
    if (!fits(p, typed))
        return {};
    // A literal after '>' or '<' keeps the case written in the mask.
    if (p.kind == Kind::Literal || !typed.isLetter() || p.letterCase == Case::Keep)
        return typed;
    return p.letterCase == Case::Upper ? win1252::toUpper(typed) : win1252::toLower(typed);
}

int EditMask::firstMissingPosition(const QString &text) const
{
    int missing = -1;
    bool anyFilled = false;
    for (int i = 0; i < length(); ++i) {
        const Position &p = positions_.at(i);
        if (p.kind == Kind::Literal)
            continue;
        const QChar c = i < text.size() ? text.at(i) : blank_;
        const bool filled = c != blank_ && fits(p, c);
        // A character that does not fit still counts as entered, so the required positions are
        // then checked.
        anyFilled = anyFilled || c != blank_;
        if (p.required && !filled && missing < 0)
            missing = i;
    }
    return anyFilled ? missing : -1;
}

int EditMask::editableCount() const
{
    int count = 0;
    for (const Position &p : positions_)
        count += p.kind != Kind::Literal;
    return count;
}

QString EditMask::entryOf(const QString &editText) const
{
    QString entry;
    for (int i = 0; i < length(); ++i) {
        if (positions_.at(i).kind != Kind::Literal)
            entry.append(i < editText.size() ? editText.at(i) : blank_);
    }
    return entry;
}

QString EditMask::layOut(const QString &chars) const
{
    const int editable = editableCount();
    // With 9 editable positions and "31245", first is 4: slots 0 to 3 get a negative index and
    // show the blank, and slot 4 takes the '3'.
    const int first = rightAligned_ ? editable - static_cast<int>(chars.size()) : 0;
    QString text;
    text.reserve(length());
    int slot = 0;
    for (const Position &p : positions_) {
        if (p.kind == Kind::Literal) {
            text.append(p.literal);
            continue;
        }
        const int index = slot++ - first;
        text.append(index >= 0 && index < chars.size() ? chars.at(index) : blank_);
    }
    return text;
}

QString EditMask::editText(const QString &value) const
{
    if (isEmpty())
        return value;
    const auto fit = [this](const QString &chars, qsizetype size) {
        if (chars.size() > size)
            return rightAligned_ ? chars.right(size) : chars.left(size);
        return chars;
    };
    // Undoes the replacement made in valueFromEditText(), so gaps stored as spaces show as
    // unfilled again.
    const auto blanked = [this](QString chars) {
        chars.replace(QLatin1Char(' '), blank_);
        return chars;
    };

    if (!saveLiterals_)
        return layOut(blanked(fit(value, editableCount())));

    // A saved value holds every position; one of another length is lined up
    // with the mask the way an entry is laid out.
    QString positional = fit(value, length());
    // Never negative, since fit() has cut the value to length(). The padding makes every position
    // readable in the loop below.
    const qsizetype padding = length() - positional.size();
    if (rightAligned_)
        positional.prepend(QString(padding, blank_));
    else
        positional.append(QString(padding, blank_));
    // Characters stored at literal positions are dropped and layOut() writes the mask's own: under
    // "00/00", "12-34" gives the entry "1234" and shows "12/34".
    QString entry;
    for (int i = 0; i < length(); ++i) {
        if (positions_.at(i).kind != Kind::Literal)
            entry.append(positional.at(i));
    }
    return layOut(blanked(entry));
}

QString EditMask::valueFromEditText(const QString &editText) const
{
    if (isEmpty())
        return editText;
    QString entry = entryOf(editText);
    qsizetype end = entry.size();
    while (end > 0 && entry.at(end - 1) == blank_)
        --end;
    qsizetype begin = 0;
    // In a left-aligned mask leading blanks are kept, as dropping them would shift the characters
    // after them: "_5" is stored as " 5".
    if (rightAligned_) {
        while (begin < end && entry.at(begin) == blank_)
            ++begin;
    }
    if (begin == end)
        return {};
    entry = entry.mid(begin, end - begin);
    // Done before layOut(), so that gaps become spaces while positions outside the entry get the
    // blank. Under "00/00" with blank '_', "1_/3_" gives "1_3", then "1 3", and is stored as "1
    // /3_".
    entry.replace(blank_, QLatin1Char(' '));
    return saveLiterals_ ? layOut(entry) : entry;
}

} // namespace db
