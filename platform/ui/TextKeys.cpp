/*
 * Decides what a data-bound text control does with keys, typed text, menu actions and data set
 * events, and leaves the acting to the control. Keys and menu entries are reduced to the same set
 * of kinds, while typed characters can pass a hook and the field's storable check. The one state
 * that changes here is the beep counter, which both refusal paths raise.
 */
#include "platform/ui/TextKeys.h"

#include "platform/db/DataSource.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Field.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QToolTip>
#include <QWidget>

namespace ui {

TextKey classifyKey(const QKeyEvent *event)
{
    // The platform's shortcuts are tried first, so that Ctrl+V is Paste before the modifier test
    // below could call it Other.
    static const std::pair<QKeySequence::StandardKey, TextKey> standard[] = {
        {QKeySequence::Undo, TextKey::Undo},
        {QKeySequence::Redo, TextKey::Redo},
        {QKeySequence::Cut, TextKey::Cut},
        {QKeySequence::Paste, TextKey::Paste},
        {QKeySequence::DeleteStartOfWord, TextKey::DeleteStartOfWord},
        {QKeySequence::DeleteEndOfWord, TextKey::DeleteEndOfWord},
        {QKeySequence::DeleteEndOfLine, TextKey::DeleteEndOfLine},
        {QKeySequence::DeleteCompleteLine, TextKey::DeleteCompleteLine},
        {QKeySequence::Delete, TextKey::Delete},
    };
    for (const auto &[sequence, key] : standard) {
        if (event->matches(sequence))
            return key;
    }
    if (event->key() == Qt::Key_Backspace)
        return TextKey::Backspace;
    if (event->key() == Qt::Key_Delete)
        return TextKey::Delete;

    // As the toolkit's own edits decide: printable text, not a Ctrl shortcut.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Equality, not a flag test, for Ctrl: Ctrl+Alt, which is how AltGr can arrive, still counts
    // as typing. Meta rules it out in any combination.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)
        || modifiers.testFlag(Qt::MetaModifier))
        return TextKey::Other;
    // By code point: an emoji is one printable character of two units.
    const QString text = event->text();
    // The first code point decides; Escape, whose text is a control character, ends as Other.
    if (!text.isEmpty() && QChar::isPrint(text.toUcs4().value(0)))
        return TextKey::Typing;
    return TextKey::Other;
}

QString applyKeyHook(const std::function<void(QChar &)> &hook, const QString &typed)
{
    if (!hook)
        return typed;
    QString result;
    result.reserve(typed.size());
    // Goes by UTF-16 unit, so the hook sees an emoji as two halves; c is a copy that it may
    // replace.
    for (QChar c : typed) {
        hook(c);
        if (!c.isNull())
            result.append(c);
    }
    return result;
}

void rerouteEditActions(QMenu *menu, const char *context, const std::function<void(TextKey)> &perform)
{
    // The toolkit's own wording of each entry; newer versions also name them.
    static const struct {
        const char *text;
        const char *objectName;
        TextKey key;
    } entries[] = {
        {"&Undo", "edit-undo", TextKey::Undo},       {"&Redo", "edit-redo", TextKey::Redo},
        {"Cu&t", "edit-cut", TextKey::Cut},          {"&Paste", "edit-paste", TextKey::Paste},
        {"Delete", "edit-delete", TextKey::Delete},
    };
    for (QAction *action : menu->actions()) {
        // The text may carry its shortcut after a tab, as in "&Undo", tab, "Ctrl+Z"; only the part
        // before it is compared.
        const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
        for (const auto &entry : entries) {
            if (action->objectName() != QLatin1String(entry.objectName)
                && text != QCoreApplication::translate(context, entry.text))
                continue;
            // The built-in handling must go first, or one click would edit the text twice.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            // With the menu as context the connection ends with it; perform is copied, as it is
            // called after this function returns.
            QObject::connect(action, &QAction::triggered, menu, [perform, key = entry.key] { perform(key); });
            break;
        }
    }
}

void refuseUnstorable(const db::Field *field, const QString &text)
{
    if (!field)
        return;
    try {
        field->checkStorable(text);
    } catch (...) {
        beep();
        throw;
    }
}

QString keepStorable(QWidget *control, const db::Field *field, const QString &typed)
{
    if (!field)
        return typed;
    QString kept;
    QString refusal;
    // Checked one code point at a time, so one refused character does not take its neighbours
    // along and surrogate pairs stay whole. Errors other than DataError leave the function.
    for (const char32_t c : typed.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        try {
            field->checkStorable(one);
            kept += one;
        } catch (const db::DataError &error) {
            // With several refusals the last message is the one shown.
            refusal = error.message();
            beep();
        }
    }
    if (!refusal.isEmpty() && control) {
        // Under the control, at its left edge: beside what is being typed,
        // not over it.
        QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), refusal, control);
    }
    return kept;
}

namespace {
int beeps = 0;
}

void beep()
{
    ++beeps;
    QApplication::beep();
}

int beepsSoFar() { return beeps; }

bool isNumberCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == u',';
}

// With storing set, only UpdateRecord can give anything but None, and modified stays untouched.
TextEventAction textEventAction(db::DataEvent event, const db::Field *changed, const db::Field *own, bool &modified,
                                bool storing)
{
    switch (event) {
    case db::DataEvent::ActiveChanged:
    case db::DataEvent::Scrolled:
    case db::DataEvent::RecordChanged:
        if (storing)
            return TextEventAction::None;
        modified = false;
        return TextEventAction::Show;
    case db::DataEvent::StateChanged:
        // Unlike the events above, a change of state neither overrides pending text nor clears the
        // flag.
        return !storing && !modified ? TextEventAction::Show : TextEventAction::None;
    case db::DataEvent::FieldChanged:
        if (storing)
            return TextEventAction::None;
        // A rule that changes this field wins over what was typed; a change of
        // another field only matters to a field computed from it.
        if (!changed || changed == own) {
            // A null changed counts as this field too: with text pending, own or null gives Show
            // and drops it, another field gives None.
            modified = false;
            return TextEventAction::Show;
        }
        return modified ? TextEventAction::None : TextEventAction::Show;
    case db::DataEvent::UpdateRecord:
        // The flag stays set, as nothing has been written yet at this point.
        return modified ? TextEventAction::Store : TextEventAction::None;
    case db::DataEvent::LayoutChanged:
    case db::DataEvent::CheckBrowseMode:
        break;
    }
    return TextEventAction::None;
}

} // namespace ui
