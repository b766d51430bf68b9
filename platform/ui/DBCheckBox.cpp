/*
 * Keeps a check box in step with a database field, which alone decides what is shown. Data events
 * and changes of the two values lead to showField(), which derives the state from the field. A
 * click writes the opposite value to the field and then redraws from it, without using the
 * toolkit's own cycling through three states.
 */
#include "platform/ui/DBCheckBox.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

namespace ui {

DBCheckBox::DBCheckBox(QWidget *parent) : DBCheckBox(QString(), parent) {}

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), link_([this](db::DataEvent event, db::Field *changed) { dataEvent(event, changed); })
{
    setTristate(true); // null shows greyed
    showField();
}

DBCheckBox::~DBCheckBox() = default;

void DBCheckBox::bind(db::DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }

db::Field *DBCheckBox::field() const { return link_.active() ? link_.field() : nullptr; }

void DBCheckBox::setValueChecked(const QString &value)
{
    valueChecked_ = value;
    showField();
}

void DBCheckBox::setValueUnchecked(const QString &value)
{
    valueUnchecked_ = value;
    showField();
}

void DBCheckBox::dataEvent(db::DataEvent event, db::Field *changed)
{
    // A click stores at once: nothing is ever pending here.
    if (changesShownValue(event, changed, field()))
        showField();
}

void DBCheckBox::showField()
{
    const db::Field *f = field();
    Qt::CheckState state = Qt::Unchecked;
    // Null is tested before the text, so a null field greys the box whatever valueChecked_ holds.
    if (f && f->isNull())
        state = Qt::PartiallyChecked;
    else if (f && f->asString() == valueChecked_)
        state = Qt::Checked;
    setCheckState(state);
}

void DBCheckBox::nextCheckState()
{
    guard([this] {
        db::Field *f = field();
        if (!f || !link_.canModify())
            return;
        // Greyed or clear becomes ticked; ticked becomes clear.
        const QString value = checkState() == Qt::Checked ? valueUnchecked_ : valueChecked_;
        // The new value is chosen before this call, because a data event during it would redraw
        // the box and alter checkState().
        link_.edit();
        f->setText(value);
    });
    // Runs also when nothing was stored, so the box falls back to the field's value.
    showField();
}

} // namespace ui
