#pragma once

#include <QString>

#include <functional>

class QFocusEvent;
class QWidget;

namespace db {
class Field;
enum class DataEvent;
} // namespace db

namespace ui {

class FieldLink;

// The editing session of a text control bound to a field (DBEdit, DBMemo),
// kept once for both. Entering the control begins it; the first change the
// user makes puts the data set into edit mode (begin); leaving the control,
// or the data set asking before a post, stores the pending text into the
// field; Esc abandons it and the field's value shows again. A store the
// field or the post refuses brings the user back to the control, the
// session still open.
//
// The control keeps its own text handling and tells the session of the
// user's changes (markModified); the session asks it, through the hooks, to
// show the field, to give the text to store and to place the cursor again.
class EditSession {
public:
    struct Hooks {
        // Shows the field again: its edit text while in the session.
        std::function<void()> show;
        // The text to store; may throw a refusal (an entry the mask refuses).
        std::function<QString()> text;
        // Places the cursor or the selection after a refusal.
        std::function<void()> reselect;
        // Whether a refusal before a post brings the user back as well.
        std::function<bool()> returnsOnPostRefusal;
    };

    EditSession(QWidget &control, FieldLink &link, Hooks hooks);

    // The bound field, or nullptr while the data set is closed.
    db::Field *field() const;
    bool inEdit() const { return inEdit_; }
    // The user changed the text and it is not stored yet.
    bool modified() const { return modified_; }
    bool storing() const { return storing_; }
    void markModified() { modified_ = true; }

    // Puts the data set into edit mode; throws the rules' refusal.
    void begin() const;
    // Focus came in: true when the user enters the control, false when the
    // focus only came back (from a box, a menu).
    bool enter();
    // Focus went out: stores and closes the session, or brings the user back.
    void leave(const QFocusEvent &event);
    // Follows an event of the data set.
    void dataEvent(db::DataEvent event, db::Field *changed);
    // Stores the pending text in the field; throws a refusal, the text kept.
    void store();
    // Esc: drops the pending change; true when there was one.
    bool abandon();
    // Back to the control after a refusal, the session open again.
    void returnAfterRefusal();

private:
    QWidget &control_;
    FieldLink &link_;
    Hooks hooks_;
    bool modified_ = false;
    bool inEdit_ = false;
    bool storing_ = false;
};

} // namespace ui
