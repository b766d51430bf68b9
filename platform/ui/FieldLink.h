#pragma once

#include "platform/db/DataSource.h"

#include <QString>

#include <functional>

namespace db {
class DataSet;
class Field;
} // namespace db

namespace ui {

// The link of a data-aware control to one field of a data source: the
// control is told of every event of the data set (to show the record again,
// follow the state, write back what it holds before a post), and reaches the
// field and its data set through it.
class FieldLink : public db::DataLink {
public:
    using Listener = std::function<void(db::DataEvent, db::Field *)>;

    explicit FieldLink(Listener listener) : listener_(std::move(listener)) {}

    void bind(db::DataSource *source, const QString &fieldName);
    const QString &fieldName() const { return fieldName_; }

    db::DataSet *dataSet() const;
    // The bound field, or nullptr while the data set is closed or lacks it.
    db::Field *field() const;
    bool active() const;
    bool editing() const;
    // The field can take a value typed by the user.
    bool canModify() const;
    // Puts the data set into edit mode (its rules may refuse with an error).
    void edit() const;

    void dataEvent(db::DataEvent event, db::Field *field) override;

private:
    Listener listener_;
    QString fieldName_;
};

// Whether an event changes what a control that stores at once (a check box,
// a radio group) shows for its field `own`.
bool changesShownValue(db::DataEvent event, const db::Field *changed, const db::Field *own);

} // namespace ui
