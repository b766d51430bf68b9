/*
 * Edits a database field as text, with or without an input mask. Keys, input methods, the
 * middle-button paste and the context menu all lead to typeText(), performTextKey() or the masked
 * routines, which check the input, call session_.begin() before changing the text and
 * session_.markModified() after. Masked changes are first computed as a MaskedChange and then
 * applied by applyMasked(). showField() brings the field's value into the box, and storedText()
 * gives back the value to store, or throws while a masked entry is incomplete.
 */
#include "platform/ui/DBEdit.h"

#include "platform/Error.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

namespace ui {

const QString DBEdit::kInvalidEntry =
    QStringLiteral("Valor de entrada inválido.  Use la tecla Escape para abandonar los cambios");

namespace {

constexpr int kUnlimited = 32767; // the toolkit's own "no limit"

} // namespace

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent),
      link_([this](db::DataEvent event, db::Field *changed) { session_.dataEvent(event, changed); }),
      session_(*this, link_,
               {[this] { showField(); }, [this] { return storedText(); }, [this] { reselect(); },
                [this] { return refusedAt_ >= 0; }})
{
    // A drop would change the text without entering edit mode.
    setAcceptDrops(false);
    // Safety net: any change the user makes counts, whatever path it took.
    connect(this, &QLineEdit::textEdited, this, [this] { session_.markModified(); });
    showField();
}

DBEdit::~DBEdit() = default;

void DBEdit::bind(db::DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }

void DBEdit::setAlignment(Qt::Alignment alignment)
{
    ownAlignment_ = alignment;
    QLineEdit::setAlignment(alignment);
}

db::Field *DBEdit::field() const { return session_.field(); }

bool DBEdit::editable() const { return !isReadOnly() && link_.canModify(); }

// The parsed mask is kept until the field's mask text differs. The reference returned stays the
// same object, so callers may hold it across maskedText() as long as the field does not change.
const db::EditMask &DBEdit::mask() const
{
    const db::Field *f = field();
    const QString stored = f ? f->editMask : QString();
    if (stored != mask_.stored())
        mask_ = db::EditMask(stored);
    return mask_;
}

bool DBEdit::masked() const { return field() && !mask().isEmpty(); }

// --- following the data set -----------------------------------------------------

void DBEdit::showField()
{
    const db::Field *f = field();
    QString shown;
    Qt::Alignment alignment = Qt::AlignLeft;
    int limit = kUnlimited;
    // In edit mode the box holds the raw edit text, left-aligned and limited in length; otherwise
    // it holds the formatted display text with the field's alignment and no limit.
    const bool editing = f && session_.inEdit() && editable();
    if (f) {
        if (editing) {
            shown = masked() ? mask().editText(f->editText()) : f->editText();
            if (f->maxLength() > 0)
                limit = f->maxLength();
        } else {
            shown = f->displayText();
            alignment = f->alignment & Qt::AlignHorizontal_Mask;
        }
    }
    QLineEdit::setAlignment(ownAlignment_ ? *ownAlignment_ : alignment | Qt::AlignVCenter);
    // Done before setText(), which cuts the text at the limit in force. When the limit changes and
    // the value is longer, the value's length wins: a limit of 5 with 8 characters to show gives
    // 8.
    if (maxLength() != limit)
        setMaxLength(std::max(limit, static_cast<int>(shown.size())));
    // An unchanged text is left alone, since setText() would lose the cursor position, the
    // selection and the undo history.
    if (text() != shown) {
        setText(shown);
        if (!editing)
            setCursorPosition(0); // the start of a long value, not its end
        else if (masked())
            setCursorPosition(entryEnd());
    }
}

// --- keys -----------------------------------------------------------------------

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    guard([this, event] { handleKey(event); });
}

void DBEdit::handleKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc reaches the window (a dialog's cancel) only when there was
        // nothing to abandon.
        event->setAccepted(session_.modified());
        // Comes after the event is accepted or not, because that decision has to read modified()
        // while the changes still stand.
        abandon();
        return;
    }
    const TextKey key = classifyKey(event);
    if (key == TextKey::Other) {
        if (event->key() == Qt::Key_End && masked() && editable() && !event->modifiers().testFlag(Qt::ControlModifier)) {
            // The end of the entry, not the last blank of a long mask.
            const int steps = entryEnd() - cursorPosition();
            const bool mark = event->modifiers().testFlag(Qt::ShiftModifier);
            // With the entry ending at 4 and the cursor at 7, steps is -3 and the cursor goes back
            // three places; Shift extends the selection along the way.
            if (steps >= 0)
                cursorForward(mark, steps);
            else
                cursorBackward(mark, -steps);
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A read-only box leaves the key to QLineEdit, which changes nothing then. When it is the
    // field that cannot be modified the key is dropped, as QLineEdit would alter the text.
    if (!editable()) {
        if (isReadOnly())
            QLineEdit::keyPressEvent(event); // copying still works
        return;
    }
    if (key == TextKey::Typing)
        typeText(event->text(), event);
    else
        performTextKey(key, event);
}

// Common path for typed keys and input method commits; event is null for the latter. The key hook
// and the storable filter may shorten or replace the text first, and nothing enters edit mode
// until every check has passed.
void DBEdit::typeText(const QString &typed, QKeyEvent *event)
{
    const db::Field *f = field();
    const QString chars = keepStorable(this, f, applyKeyHook(onKeyPress, typed));
    if (chars.isEmpty())
        return;
    // One unsuitable character refuses the whole input, which matters when an input method commits
    // several at once.
    if (f && f->isNumeric() && !std::all_of(chars.begin(), chars.end(), isNumberCharacter)) {
        beep();
        return;
    }
    if (masked()) {
        applyMasked([this, &chars] { return maskedTyping(chars, false); });
        return;
    }
    // A full edit takes nothing more: no change, so no edit mode either.
    if (text().size() - selectedText().size() >= maxLength())
        return;
    session_.begin();
    // Taken after begin(), which may itself reload the text; only what the typing changes is to
    // count as a modification.
    const QString before = text();
    if (event) {
        // The event is rebuilt to carry the filtered characters; passing on the original would
        // insert what was typed, not what the hook and the filter left.
        QKeyEvent typedEvent(event->type(), event->key(), event->modifiers(), chars, event->isAutoRepeat(),
                             static_cast<quint16>(event->count()));
        QLineEdit::keyPressEvent(&typedEvent);
    } else {
        insert(chars);
    }
    if (text() != before)
        session_.markModified();
}

// Tells whether a key has anything to act on, so that Backspace at position 0 without a selection,
// or Delete at the end, does not put the record into edit mode.
bool DBEdit::wouldChange(TextKey key) const
{
    const bool selection = hasSelectedText();
    const int position = cursorPosition();
    const int length = static_cast<int>(text().size());
    switch (key) {
    case TextKey::Backspace:
    case TextKey::DeleteStartOfWord: return selection || position > 0;
    case TextKey::Delete:
    case TextKey::DeleteEndOfWord:
    case TextKey::DeleteEndOfLine: return selection || position < length;
    case TextKey::DeleteCompleteLine: return length > 0;
    // QLineEdit does not cut text that its echo mode hides.
    case TextKey::Cut: return selection && echoMode() == QLineEdit::Normal;
    case TextKey::Paste: return selection || !QApplication::clipboard()->text().isEmpty();
    case TextKey::Undo: return isUndoAvailable();
    case TextKey::Redo: return isRedoAvailable();
    case TextKey::Typing: return true;
    case TextKey::Other: return false;
    }
    return false;
}

void DBEdit::performTextKey(TextKey key, QKeyEvent *event)
{
    if (masked()) {
        switch (key) {
        case TextKey::Undo:
        case TextKey::Redo:
            return; // a masked entry keeps no history: Esc abandons it
        case TextKey::Paste: {
            // The mask covers a single line, so only the first line of the clipboard is used:
            // "12", a line break and "34" paste as "12".
            const QString pasted = QApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0);
            refuseUnstorable(field(), pasted);
            applyMasked([this, &pasted] { return maskedTyping(pasted, true); });
            return;
        }
        case TextKey::Cut:
            if (!hasSelectedText())
                return;
            copy();
            // With a selection present, maskedErasing() blanks the selection, so Delete here
            // stands for the removing half of the cut.
            applyMasked([this] { return maskedErasing(TextKey::Delete); });
            return;
        default:
            applyMasked([this, key] { return maskedErasing(key); });
            return;
        }
    }
    if (!wouldChange(key)) {
        if (event)
            QLineEdit::keyPressEvent(event);
        return;
    }
    // Checked before begin(), so a refused paste does not open the record for editing.
    if (key == TextKey::Paste)
        refuseUnstorable(field(), QApplication::clipboard()->text());
    session_.begin();
    const QString before = text();
    if (event) {
        QLineEdit::keyPressEvent(event);
    } else {
        // The context menu passes no event, so the action is called directly.
        switch (key) {
        case TextKey::Undo: undo(); break;
        case TextKey::Redo: redo(); break;
        case TextKey::Cut: cut(); break;
        case TextKey::Paste: paste(); break;
        case TextKey::Backspace: backspace(); break;
        default: del(); break;
        }
    }
    if (text() != before)
        session_.markModified();
}

void DBEdit::inputMethodEvent(QInputMethodEvent *event)
{
    guard([this, event] {
        if (event->commitString().isEmpty() || !editable()) {
            QLineEdit::inputMethodEvent(event);
            return;
        }
        // What the input method composes is typed text like any key's.
        QInputMethodEvent preedit(event->preeditString(), event->attributes());
        // Updates the composition without its committed part, which would otherwise enter the text
        // unchecked and then a second time through typeText().
        QLineEdit::inputMethodEvent(&preedit);
        typeText(event->commitString(), nullptr);
    });
}

// --- masked entry ---------------------------------------------------------------

QString DBEdit::maskedText() const
{
    // Brings the text to exactly the mask's length, so positions can be indexed freely. For two
    // places, a '/' and two places, with '_' as blank, "12" becomes "12/__".
    const db::EditMask &m = mask();
    QString current = text().left(m.length());
    for (int i = static_cast<int>(current.size()); i < m.length(); ++i)
        current.append(m.isLiteral(i) ? m.literalAt(i) : m.blank());
    return current;
}

int DBEdit::entryEnd() const
{
    // Finds the position after the last filled place, then passes any literals that follow.
    // "12/4_" gives 4; "12/__" gives 2 and, past the '/', 3. An empty entry gives the first
    // editable place.
    const db::EditMask &m = mask();
    const QString current = maskedText();
    int end = 0;
    for (int i = 0; i < m.length(); ++i) {
        if (!m.isLiteral(i) && current.at(i) != m.blank())
            end = i + 1;
    }
    while (end < m.length() && m.isLiteral(end))
        ++end;
    return end;
}

// Works out the result without touching the box, so applyMasked() can discard it or compute it
// again. A selection is blanked first and typing starts at its beginning; literals stay in place.
DBEdit::MaskedChange DBEdit::maskedTyping(const QString &typed, bool skipUnfit) const
{
    const db::EditMask &m = mask();
    const int length = m.length();
    MaskedChange change;
    change.text = maskedText();
    int position = cursorPosition();
    if (hasSelectedText()) {
        position = selectionStart();
        const int end = position + static_cast<int>(selectedText().size());
        for (int i = position; i < end && i < length; ++i) {
            if (!m.isLiteral(i))
                change.text[i] = m.blank();
        }
    }
    bool placedAny = false;
    for (QChar c : typed) {
        // Typing a literal steps over it; anything else goes to the next
        // editable position.
        int target = position;
        // In "12/__" with the cursor at 2, typing '/' stops on the literal and moves to 3, while
        // typing '4' skips the literal and lands at 3.
        while (target < length && m.isLiteral(target) && m.literalAt(target) != c)
            ++target;
        bool placed = false;
        if (target < length && m.isLiteral(target)) {
            placed = true;
        } else if (target < length) {
            const QChar put = m.transform(target, c);
            if (!put.isNull()) {
                change.text[target] = put;
                placed = true;
            }
        }
        if (!placed) {
            // A paste drops what does not fit and goes on, so "12-34" fills a digits-only mask as
            // "12/34". Typed text is refused as a whole at the first misfit.
            if (skipUnfit)
                continue;
            change.refused = true;
            return change;
        }
        position = target + 1;
        placedAny = true;
    }
    // Leaves the cursor on the next editable place: after typing "12" it waits at 3, beyond the
    // '/'.
    while (position < length && m.isLiteral(position))
        ++position;
    // When not one character fitted, the change is not accepted, so even the selection blanked
    // above stays as it was in the box.
    change.accepted = placedAny;
    change.refused = !placedAny;
    change.cursor = position;
    return change;
}

// Erasing puts blanks in the editable places and never shifts the remaining characters, which
// would move them to places with other rules. The two word deletions act on one place, like
// Backspace and Delete.
DBEdit::MaskedChange DBEdit::maskedErasing(TextKey key) const
{
    const db::EditMask &m = mask();
    const int length = m.length();
    MaskedChange change;
    change.text = maskedText();
    const auto erase = [&](int from, int to) {
        for (int i = std::max(from, 0); i < to && i < length; ++i) {
            if (!m.isLiteral(i))
                change.text[i] = m.blank();
        }
    };
    const int position = cursorPosition();
    if (hasSelectedText() && key != TextKey::DeleteCompleteLine) {
        const int start = selectionStart();
        erase(start, start + static_cast<int>(selectedText().size()));
        change.cursor = start;
        change.accepted = true;
        return change;
    }
    switch (key) {
    case TextKey::Backspace:
    case TextKey::DeleteStartOfWord: {
        int target = position - 1;
        // Passes over literals to the nearest editable place: Backspace at 3 in "12/__" blanks
        // position 1, giving "1_/__" with the cursor at 1. With only literals to the left nothing
        // changes.
        while (target >= 0 && m.isLiteral(target))
            --target;
        if (target < 0)
            return change;
        erase(target, target + 1);
        change.cursor = target;
        break;
    }
    case TextKey::Delete:
    case TextKey::DeleteEndOfWord: {
        int target = position;
        while (target < length && m.isLiteral(target))
            ++target;
        if (target >= length)
            return change;
        erase(target, target + 1);
        change.cursor = position;
        break;
    }
    case TextKey::DeleteEndOfLine:
        if (position >= length)
            return change;
        erase(position, length);
        change.cursor = position;
        break;
    case TextKey::DeleteCompleteLine:
        erase(0, length);
        change.cursor = 0;
        break;
    default:
        return change;
    }
    change.accepted = true;
    return change;
}

// Takes a function rather than a finished change, because the text it was computed from may be
// replaced when edit mode begins. A change that alters no character only moves the cursor and
// leaves the record out of edit mode.
void DBEdit::applyMasked(const std::function<MaskedChange()> &compute)
{
    MaskedChange change = compute();
    if (change.refused)
        beep();
    if (!change.accepted)
        return;
    if (change.text == text()) {
        setCursorPosition(change.cursor); // typed over the same character
        return;
    }
    const QString before = text();
    session_.begin();
    if (text() != before) {
        // Entering edit mode began a record: the change applies to it.
        change = compute();
        if (!change.accepted || change.text == text())
            return;
    }
    setText(change.text);
    setCursorPosition(change.cursor);
    // setText() does not emit textEdited, so the safety net in the constructor misses this change
    // and it is marked here.
    session_.markModified();
}

// --- storing, abandoning --------------------------------------------------------

QString DBEdit::storedText()
{
    // Cleared on each attempt, so that reselect() does not return to a gap found by an earlier
    // one.
    refusedAt_ = -1;
    if (!masked())
        return text();
    const int missing = mask().firstMissingPosition(maskedText());
    if (missing >= 0) {
        // Recorded before the throw: reselect() puts the cursor on this first missing place, and
        // the session's fourth callback reports that the refusal came from the mask.
        refusedAt_ = missing;
        beep();
        throw platform::Error(kInvalidEntry);
    }
    return mask().valueFromEditText(maskedText());
}

void DBEdit::reselect()
{
    if (refusedAt_ >= 0) {
        deselect();
        setCursorPosition(refusedAt_);
    } else {
        selectAll();
    }
}

void DBEdit::abandon()
{
    refusedAt_ = -1;
    session_.abandon();
    selectAll();
}

// --- focus and mouse ------------------------------------------------------------

void DBEdit::focusInEvent(QFocusEvent *event)
{
    const bool entering = session_.enter();
    QLineEdit::focusInEvent(event);
    // Entering from the keyboard or as the window opens selects the whole
    // text, so that typing replaces it (a full masked entry takes nothing
    // otherwise); a click places the cursor where it was made. Coming back
    // from a box or a menu is no entering and keeps the cursor as it was.
    if (entering && event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    session_.leave(*event);
}

void DBEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        // The selection paste of X11, through the same door as any paste.
        guard([this, event] {
            if (!editable())
                return;
            // QLineEdit does not get this release, so the cursor is moved to the click here. This
            // also drops the selection, and the paste inserts instead of replacing it.
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            const QString pasted = QApplication::clipboard()->text(QClipboard::Selection);
            if (masked()) {
                const QString line = pasted.section(QLatin1Char('\n'), 0, 0);
                refuseUnstorable(field(), line);
                applyMasked([this, &line] { return maskedTyping(line, true); });
            } else if (!pasted.isEmpty()) {
                refuseUnstorable(field(), pasted);
                session_.begin();
                insert(pasted);
                session_.markModified();
            }
        });
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    // A click in the blanks beyond the entry brings the cursor back to its end, so typing
    // continues without a gap. A selection made by dragging is kept.
    if (masked() && session_.inEdit() && editable() && !hasSelectedText() && cursorPosition() > entryEnd())
        setCursorPosition(entryEnd());
}

void DBEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The menu's own actions would change the text directly; rerouted, they pass through the same
    // checks and edit mode as the keys.
    rerouteEditActions(menu.get(), "QLineEdit", [this](TextKey key) {
        guard([this, key] {
            if (editable())
                performTextKey(key, nullptr);
        });
    });
    menu->exec(event->globalPos());
}

} // namespace ui
