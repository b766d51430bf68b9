#pragma once

#include <QChar>
#include <QString>

#include <functional>

namespace db {
class Field;
enum class DataEvent;
} // namespace db

class QKeyEvent;
class QMenu;
class QWidget;

namespace ui {

// The keys of a data-bound text control sorted by what they do to the text:
// the control puts its data set into edit mode before a key that changes the
// text, and lets every other key through untouched. Shared by DBEdit and
// DBMemo.
enum class TextKey {
    Other,             // moves, selects, copies: the text stays
    Typing,            // inserts the key's text
    Backspace,         // erases before the cursor, or the selection
    Delete,            // erases after the cursor, or the selection
    DeleteStartOfWord,
    DeleteEndOfWord,
    DeleteEndOfLine,
    DeleteCompleteLine,
    Cut,
    Paste,
    Undo,
    Redo,
};

TextKey classifyKey(const QKeyEvent *event);

// Runs a window's key hook on each typed character; a character the hook
// turns into null is dropped.
QString applyKeyHook(const std::function<void(QChar &)> &hook, const QString &typed);

// Points the text-changing actions of a standard context menu (undo, redo,
// cut, paste, delete) at the control's own handling, so that they enter edit
// mode first exactly as the keys do. The actions are known by their text in
// the toolkit's translation context that built the menu ("QLineEdit",
// "QWidgetTextControl"); other actions are left as they are.
void rerouteEditActions(QMenu *menu, const char *context, const std::function<void(TextKey)> &perform);

// Refuses, with a beep and the field's message (db::Field::checkStorable),
// text typed or pasted into a control that the field could not store: a
// character outside the database's character set. Run before the text
// reaches the control, so nothing of it is taken.
void refuseUnstorable(const db::Field *field, const QString &text);

// The same refusal for typed text, without a box: typing goes on. What the
// field could not store is dropped from `typed` and the rest returned; each
// refused key beeps, and the field's message shows in a balloon beside the
// control (a box would take the keys typed next).
QString keepStorable(QWidget *control, const db::Field *field, const QString &typed);

// The computer's beep, counted: how many the program has given so far.
void beep();
int beepsSoFar();

// The characters a number field lets the user type: digits, signs, the
// exponent and the decimal comma.
bool isNumberCharacter(QChar c);

// What a text control bound to a field does with an event of its data set.
// While the user's change is pending it keeps it on screen, unless a rule
// changed this very field; otherwise it shows the field again. Before a post
// (UpdateRecord) it writes the pending change. `modified` is the control's
// pending-change flag, cleared when the field's value wins.
enum class TextEventAction { None, Show, Store };
TextEventAction textEventAction(db::DataEvent event, const db::Field *changed, const db::Field *own, bool &modified,
                                bool storing);

} // namespace ui
