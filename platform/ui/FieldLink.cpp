/*
 * Resolves a control's field by name on each call instead of keeping a pointer, so a replaced data
 * set or field is picked up by itself. Events pass straight to the listener, and
 * changesShownValue() lets controls without pending input sort out those that matter to them.
 */
#include "platform/ui/FieldLink.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace ui {

void FieldLink::bind(db::DataSource *source, const QString &fieldName)
{
    // Name and source are both in place before the listener runs, so it reads the new field, not
    // the old one.
    fieldName_ = fieldName;
    setSource(source);
    if (listener_)
        listener_(db::DataEvent::ActiveChanged, nullptr);
}

db::DataSet *FieldLink::dataSet() const { return source() ? source()->dataSet() : nullptr; }

// Does not test active(); the controls do that themselves before they use the result.
db::Field *FieldLink::field() const
{
    db::DataSet *set = dataSet();
    return set && !fieldName_.isEmpty() ? set->findField(fieldName_) : nullptr;
}

bool FieldLink::active() const
{
    const db::DataSet *set = dataSet();
    return set && set->active();
}

bool FieldLink::editing() const
{
    const db::DataSet *set = dataSet();
    return set && set->editing();
}

bool FieldLink::canModify() const
{
    const db::Field *f = field();
    return active() && f && !f->readOnly && f->kind() != db::Field::Kind::Calculated;
}

void FieldLink::edit() const
{
    // Does nothing when the set is already editing, so callers may call it before every write.
    if (db::DataSet *set = dataSet(); set && !set->editing())
        set->edit();
}

void FieldLink::dataEvent(db::DataEvent event, db::Field *changed)
{
    if (listener_)
        listener_(event, changed);
}

bool changesShownValue(db::DataEvent event, const db::Field *changed, const db::Field *own)
{
    switch (event) {
    case db::DataEvent::ActiveChanged:
    case db::DataEvent::Scrolled:
    case db::DataEvent::RecordChanged:
    case db::DataEvent::StateChanged:
        return true;
    case db::DataEvent::FieldChanged:
        // A null `changed` names no particular field, so it counts as a change of this one too.
        return !changed || changed == own;
    case db::DataEvent::LayoutChanged:
    case db::DataEvent::UpdateRecord:
    case db::DataEvent::CheckBrowseMode:
        break; // nothing is pending in such a control
    }
    return false;
}

} // namespace ui
