/*
 * Lets the user edit a data set's text field in a multi-line edit, with the data set put into edit
 * mode before the text changes. Changes from the keyboard, the clipboard and the context menu are
 * first checked against the field and the room left, then call session_.begin(), and then reach
 * the base class or the cursor. In the other direction, data events go through link_ to session_,
 * which is given showField() to put the field's text in the widget. The flag showing_ keeps that
 * refill from counting as a change by the user.
 */
#include "platform/ui/DBMemo.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>

#include <climits>
#include <memory>

namespace ui {

DBMemo::DBMemo(QWidget *parent)
    : QPlainTextEdit(parent),
      link_([this](db::DataEvent event, db::Field *changed) { session_.dataEvent(event, changed); }),
      session_(*this, link_, {[this] { showField(); }, [this] { return toPlainText(); }, [this] { selectAll(); }, {}})
{
    setTabChangesFocus(true);
    setAcceptDrops(false); // a drop would change the text without entering edit mode
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_)
            session_.markModified();
    });
    showField();
}

DBMemo::~DBMemo() = default;

void DBMemo::bind(db::DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }

db::Field *DBMemo::field() const { return session_.field(); }

// Gives 0 without a field as well, which room() takes as no limit.
int DBMemo::maxLength() const
{
    const db::Field *f = field();
    return f ? f->maxLength() : 0;
}

bool DBMemo::editable() const { return !isReadOnly() && link_.canModify(); }

void DBMemo::showField()
{
    const db::Field *f = field();
    QString shown;
    if (f)
        shown = session_.inEdit() && editable() ? f->editText() : f->displayText();
    // Setting equal text again would still reset the cursor and the undo history, so an unchanged
    // text is left alone.
    if (toPlainText() == shown)
        return;
    // setPlainText() emits textChanged before it returns, and the flag stops the constructor's
    // handler from marking the session modified. The earlier value is put back rather than false,
    // so a nested call does not end the outer one's protection.
    const bool wasShowing = showing_;
    showing_ = true;
    const auto shownNow = qScopeGuard([this, wasShowing] { showing_ = wasShowing; });
    setPlainText(shown);
}

// Typing replaces the selection, so its characters count as free: with a limit of 10, a text of 10
// and 3 selected, 7 are kept and 3 fit. A stored text already over the limit gives 0, not a
// negative number.
int DBMemo::room() const
{
    const int limit = maxLength();
    if (limit <= 0)
        return INT_MAX;
    const QTextCursor cursor = textCursor();
    const int kept = static_cast<int>(toPlainText().size()) - (cursor.selectionEnd() - cursor.selectionStart());
    return std::max(limit - kept, 0);
}

void DBMemo::keyPressEvent(QKeyEvent *event)
{
    guard([this, event] { handleKey(event); });
}

void DBMemo::handleKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // When abandon() returns false the event stays ignored, so Qt offers Esc to the parent
        // widget.
        event->setAccepted(session_.abandon());
        return;
    }
    TextKey key = classifyKey(event);
    QString typed = event->text();
    if (key == TextKey::Other && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->modifiers().testFlag(Qt::ControlModifier)) {
        key = TextKey::Typing; // a line break is typed text too
        typed = QStringLiteral("\n");
    }
    if (key == TextKey::Other) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (!editable()) {
        // The base class changes nothing in a read-only edit, so it may have the key. If only the
        // field refuses changes, the base class would still edit, so the key is dropped.
        if (isReadOnly())
            QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (key != TextKey::Typing) {
        performTextKey(key, event);
        return;
    }
    QString chars = keepStorable(this, field(), applyKeyHook(onKeyPress, typed));
    if (chars.isEmpty())
        return;
    // Tested before begin(), so typing into a full memo beeps without putting the data set into
    // edit mode.
    if (room() == 0) {
        beep();
        return;
    }
    chars.truncate(room());
    session_.begin();
    // A line break keeps its original event, which the base class turns into a new paragraph.
    // Other text needs a new event, since the hook or the truncation may have changed the
    // characters.
    if (chars == QLatin1String("\n")) {
        QPlainTextEdit::keyPressEvent(event);
    } else {
        QKeyEvent typedEvent(event->type(), event->key(), event->modifiers(), chars, event->isAutoRepeat(),
                             static_cast<quint16>(event->count()));
        QPlainTextEdit::keyPressEvent(&typedEvent);
    }
}

// Tells beforehand whether the key has any effect, so that Backspace at the very start with
// nothing selected, for example, does not begin an edit.
bool DBMemo::wouldChange(TextKey key) const
{
    const QTextCursor cursor = textCursor();
    const bool selection = cursor.hasSelection();
    const bool atStart = cursor.atStart();
    const bool atEnd = cursor.atEnd();
    switch (key) {
    case TextKey::Backspace:
    case TextKey::DeleteStartOfWord: return selection || !atStart;
    case TextKey::Delete:
    case TextKey::DeleteEndOfWord:
    case TextKey::DeleteEndOfLine: return selection || !atEnd;
    case TextKey::DeleteCompleteLine: return !document()->isEmpty();
    case TextKey::Cut: return selection;
    case TextKey::Paste: return canPaste();
    case TextKey::Undo: return document()->isUndoAvailable();
    case TextKey::Redo: return document()->isRedoAvailable();
    case TextKey::Typing: return true;
    case TextKey::Other: return false;
    }
    return false;
}

// The event is null when the call comes from the context menu; the action is then carried out
// directly instead of by the base class's key handling.
void DBMemo::performTextKey(TextKey key, QKeyEvent *event)
{
    if (!wouldChange(key)) {
        if (event)
            QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // A paste enters edit mode where it inserts, so that only text that fits
    // counts (insertFromMimeData).
    if (key != TextKey::Paste)
        session_.begin();
    if (event) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    switch (key) {
    case TextKey::Undo: undo(); break;
    case TextKey::Redo: redo(); break;
    case TextKey::Cut: cut(); break;
    case TextKey::Paste: paste(); break;
    default: textCursor().removeSelectedText(); break;
    }
}

bool DBMemo::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText() && QPlainTextEdit::canInsertFromMimeData(source);
}

void DBMemo::insertFromMimeData(const QMimeData *source)
{
    guard([this, source] {
        if (!editable() || !source->hasText())
            return;
        QString text = source->text();
        // Each line break must count as one character against the room: "a\r\nb" shrinks from 4
        // characters to 3.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.truncate(std::min(room(), static_cast<int>(text.size())));
        if (text.isEmpty() && !textCursor().hasSelection()) {
            beep();
            return;
        }
        // Checks the text as already cut to the room, and before edit mode begins.
        refuseUnstorable(field(), text);
        session_.begin();
        textCursor().insertText(text);
        ensureCursorVisible();
    });
}

void DBMemo::inputMethodEvent(QInputMethodEvent *event)
{
    guard([this, event] {
        if (event->commitString().isEmpty() || !editable()) {
            QPlainTextEdit::inputMethodEvent(event);
            return;
        }
        QString chars = keepStorable(this, field(), applyKeyHook(onKeyPress, event->commitString()));
        chars.truncate(std::min(room(), static_cast<int>(chars.size())));
        if (!chars.isEmpty())
            session_.begin();
        // The event is rebuilt with the filtered text but the same preedit and replacement range.
        // It is sent even when no characters are left, so the base class still follows the
        // composition.
        QInputMethodEvent typed(event->preeditString(), event->attributes());
        typed.setCommitString(chars, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&typed);
    });
}

void DBMemo::focusInEvent(QFocusEvent *event)
{
    session_.enter();
    QPlainTextEdit::focusInEvent(event);
}

void DBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    session_.leave(*event);
}

void DBMemo::contextMenuEvent(QContextMenuEvent *event)
{
    // The caller owns the standard menu, and exec() blocks until it closes, so the pointer frees
    // it afterwards. Its edit actions are led through performTextKey() so that they begin an edit
    // as the keys do.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    rerouteEditActions(menu.get(), "QWidgetTextControl", [this](TextKey key) {
        guard([this, key] {
            if (editable())
                performTextKey(key, nullptr);
        });
    });
    menu->exec(event->globalPos());
}

} // namespace ui
