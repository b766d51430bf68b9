/*
 * Shows a bound field as one selected radio button and writes a clicked button's value back. A
 * click goes through choose() to the field, and showField() then sets the buttons from what the
 * field holds, so the field alone decides the selection. Data set events reach the same
 * showField() through link_. Buttons, captions and values are matched by index, so a change of
 * captions or columns rebuilds the buttons before showing the field.
 */
#include "platform/ui/DBRadioGroup.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

namespace ui {

// A button that asks its group instead of selecting itself: the group stores
// the value and then shows whatever the field holds.
class DBRadioGroup::Button : public QRadioButton {
public:
    Button(const QString &caption, DBRadioGroup &group, int index)
        : QRadioButton(caption, &group), group_(group), index_(index)
    {
    }

protected:
    // Qt calls this on a click; as it does not check the button itself, a refused choice never
    // shows as selected.
    void nextCheckState() override { group_.choose(index_); }

private:
    DBRadioGroup &group_;
    int index_;
};

DBRadioGroup::DBRadioGroup(QWidget *parent) : DBRadioGroup(QString(), parent) {}

DBRadioGroup::DBRadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent),
      link_([this](db::DataEvent event, db::Field *changed) { dataEvent(event, changed); }),
      grid_(new QGridLayout(this))
{
}

DBRadioGroup::~DBRadioGroup() = default;

void DBRadioGroup::bind(db::DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }

db::Field *DBRadioGroup::field() const { return link_.active() ? link_.field() : nullptr; }

void DBRadioGroup::setItems(const QStringList &captions)
{
    items_ = captions;
    rebuild();
}

void DBRadioGroup::setValues(const QStringList &values)
{
    // The captions stay as they are, so the buttons need no rebuild, only a new match against the
    // field.
    values_ = values;
    showField();
}

void DBRadioGroup::setColumns(int columns)
{
    // At least 1, because rebuild() divides by it.
    columns_ = std::max(columns, 1);
    rebuild();
}

QRadioButton *DBRadioGroup::button(int index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_.at(index) : nullptr;
}

int DBRadioGroup::itemIndex() const
{
    for (int i = 0; i < buttons_.size(); ++i) {
        if (buttons_.at(i)->isChecked())
            return i;
    }
    return -1;
}

QString DBRadioGroup::valueOf(int index) const
{
    const QStringList &source = values_.isEmpty() ? items_ : values_;
    return index >= 0 && index < source.size() ? source.at(index) : QString();
}

void DBRadioGroup::rebuild()
{
    // qDeleteAll leaves the dead pointers in the list, so it is cleared before anything reads it
    // again.
    qDeleteAll(buttons_);
    buttons_.clear();
    const int count = static_cast<int>(items_.size());
    // Rounds up: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3 per column, so item 4 lands in row
    // 1, column 1.
    const int perColumn = std::max((count + columns_ - 1) / columns_, 1);
    for (int i = 0; i < count; ++i) {
        auto *button = new Button(items_.at(i), *this, i);
        grid_->addWidget(button, i % perColumn, i / perColumn);
        buttons_.append(button);
    }
    showField();
}

void DBRadioGroup::dataEvent(db::DataEvent event, db::Field *changed)
{
    // A click stores at once: nothing is ever pending here.
    if (changesShownValue(event, changed, field()))
        showField();
}

void DBRadioGroup::showField()
{
    const db::Field *f = field();
    int selected = -1;
    // A null field selects nothing, even if a button stands for empty text. With duplicate values
    // the first button wins.
    if (f && !f->isNull()) {
        const QString value = f->asString();
        for (int i = 0; i < buttons_.size() && selected < 0; ++i) {
            if (valueOf(i) == value)
                selected = i;
        }
    }
    for (int i = 0; i < buttons_.size(); ++i) {
        QRadioButton *b = buttons_.at(i);
        // Exclusive buttons cannot all be cleared: lift it for a moment.
        b->setAutoExclusive(false);
        // setChecked does not pass through nextCheckState, so showing a value never stores one.
        b->setChecked(i == selected);
        b->setAutoExclusive(true);
    }
}

void DBRadioGroup::choose(int index)
{
    guard([this, index] {
        db::Field *f = field();
        if (!f || !link_.canModify())
            return;
        // A refusal thrown here leaves the lambda before setText, so the field is not touched.
        link_.edit();
        f->setText(valueOf(index));
    });
    // Runs after success, refusal and the early return alike. With values "1" and "2", a click on
    // the second button stores "2", and this call then selects it.
    showField();
}

} // namespace ui
