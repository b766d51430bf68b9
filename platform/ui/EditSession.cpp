/*
 * Carries a text control's pending input to its field and decides when the control shows the field
 * again. Typing sets modified_; leaving the control or a data set event that calls for it runs
 * store(), which clears the flag only once the field has taken the text. inEdit_ outlives a
 * refusal, so the user continues the same session. storing_ marks the events that the store itself
 * causes.
 */
#include "platform/ui/EditSession.h"

#include "platform/db/Field.h"
#include "platform/ui/FieldLink.h"
#include "platform/ui/Guard.h"
#include "platform/ui/TextKeys.h"

#include <QFocusEvent>
#include <QScopeGuard>
#include <QWidget>

namespace ui {

EditSession::EditSession(QWidget &control, FieldLink &link, Hooks hooks)
    : control_(control), link_(link), hooks_(std::move(hooks))
{
}

db::Field *EditSession::field() const { return link_.active() ? link_.field() : nullptr; }

void EditSession::begin() const { link_.edit(); }

bool EditSession::enter()
{
    if (inEdit_)
        return false;
    inEdit_ = true;
    // Text still pending from before is kept, as showing the field would overwrite it.
    if (!modified_)
        hooks_.show();
    return true;
}

void EditSession::leave(const QFocusEvent &event)
{
    // Another window (a box, a menu) taking the focus does not leave the control.
    if (event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason)
        return;
    if (!inEdit_)
        return;
    if (guard([this] { store(); })) {
        // Cleared before show(), which gives the edit text only while the session is open.
        inEdit_ = false;
        hooks_.show();
    } else {
        returnAfterRefusal();
    }
}

void EditSession::dataEvent(db::DataEvent event, db::Field *changed)
{
    switch (textEventAction(event, changed, field(), modified_, storing_)) {
    case TextEventAction::Show:
        hooks_.show();
        break;
    case TextEventAction::Store:
        try {
            store();
        } catch (...) {
            if (hooks_.returnsOnPostRefusal && hooks_.returnsOnPostRefusal())
                returnAfterRefusal();
            // Passed on so that whoever raised the event learns of the refusal, whether or not the
            // user was brought back.
            throw;
        }
        hooks_.show();
        break;
    case TextEventAction::None:
        break;
    }
}

void EditSession::store()
{
    db::Field *f = field();
    if (!f || !modified_)
        return;
    // Read before any state changes: if the hook throws, modified_ stays set and the data set is
    // not put into edit mode.
    const QString value = hooks_.text();
    // The field tells the controls of its change, also of a refused one; the
    // control keeps what the user typed until the store succeeds.
    storing_ = true;
    // Resets the flag on a throw too; left set, it would make later events look like part of a
    // store.
    const auto stored = qScopeGuard([this] { storing_ = false; });
    link_.edit();
    f->setText(value);
    modified_ = false;
}

bool EditSession::abandon()
{
    const bool hadChange = modified_;
    modified_ = false;
    hooks_.show();
    return hadChange;
}

void EditSession::returnAfterRefusal()
{
    // Set before setFocus, so an enter() made by the returning focus answers false and does not
    // show the field over the refused text.
    inEdit_ = true;
    if (QWidget *top = control_.window(); top && !top->isActiveWindow())
        top->activateWindow();
    control_.setFocus(Qt::OtherFocusReason);
    hooks_.reselect();
}

} // namespace ui
