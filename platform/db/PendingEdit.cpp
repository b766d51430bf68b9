/*
 * Carries an unsaved edit or insert over the closing and reopening of its data set. The snapshot
 * is taken while the data set is still editing and holds values only, no pointers into it. When it
 * is put back, the key finds the record again, the kept values tell whether it was already stored,
 * and only if not does editing restart.
 */
#include "platform/db/PendingEdit.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/Field.h"

namespace db {

namespace {
const QString kDeletedElsewhere = QStringLiteral("Otro puesto de trabajo ha eliminado este registro");
} // namespace

PendingEdit PendingEdit::of(const DataSet &dataSet, const QString &keyField)
{
    PendingEdit pending;
    if (!dataSet.editing())
        return pending;
    pending.state_ = dataSet.state();
    pending.keyField_ = keyField;
    const Field &key = dataSet.fieldByName(keyField);
    pending.key_ = key.value();
    pending.asRead_ = dataSet.recordValues(DataSet::RecordValues::AsRead);
    const std::vector<QVariant> edited = dataSet.recordValues(DataSet::RecordValues::AsEdited);
    const bool inserting = pending.state_ == DataSetState::Insert;
    for (const auto &field : dataSet.fields()) {
        if (field->kind() != Field::Kind::Data || field.get() == &key)
            continue;
        // Compared as stored: a value kept in another form (a sealed
        // password) is given only when the user changed it.
        const auto index = static_cast<std::size_t>(field->index());
        // In an edit, a record read with NAME Ana and CITY Lugo whose CITY became Vigo keeps CITY
        // alone; in an insert, a field left NULL is skipped.
        const bool given = inserting ? !edited[index].isNull() : !sameValue(edited[index], pending.asRead_[index]);
        if (given)
            pending.values_.emplace_back(field->fieldName(), field->value());
    }
    return pending;
}

// Needs the data set to stand on the record. With no values kept it gives true, so an edit that
// changed nothing is not begun again.
bool PendingEdit::storedAlready(const DataSet &dataSet) const
{
    for (const auto &[name, value] : values_) {
        if (!sameValue(dataSet.fieldByName(name).value(), value))
            return false;
    }
    return true;
}

void PendingEdit::putBack(DataSet &dataSet) const
{
    if (empty())
        return;
    const bool found = key_.isValid() && !key_.isNull() && dataSet.locate(keyField_, key_);
    if (found && storedAlready(dataSet))
        return;
    if (state_ == DataSetState::Insert) {
        dataSet.insert();
    } else {
        if (!found)
            throw DataError(kDeletedElsewhere);
        dataSet.editAsRead(asRead_);
    }
    for (const auto &[name, value] : values_)
        dataSet.fieldByName(name).setValue(value);
}

} // namespace db
