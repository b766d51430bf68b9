#include "platform/db/PendingEdit.h"

#include "platform/db/Field.h"

namespace db {

PendingEdit PendingEdit::of(const DataSet &dataSet, const QString &keyField)
{
    PendingEdit pending;
    if (!dataSet.editing())
        return pending;
    pending.state_ = dataSet.state();
    const bool inserting = pending.state_ == DataSetState::Insert;
    if (!inserting)
        pending.key_ = dataSet.originalValue(keyField);
    for (const auto &field : dataSet.fields()) {
        if (field->kind() != Field::Kind::Data || field->fieldName().compare(keyField, Qt::CaseInsensitive) == 0)
            continue;
        const QVariant value = field->value();
        const bool given = inserting ? !value.isNull() : !sameValue(value, dataSet.originalValue(field->fieldName()));
        if (given)
            pending.values_.emplace_back(field->fieldName(), value);
    }
    return pending;
}

void PendingEdit::putBack(DataSet &dataSet) const
{
    if (empty())
        return;
    if (state_ == DataSetState::Insert)
        dataSet.insert();
    else
        dataSet.edit();
    for (const auto &[name, value] : values_)
        dataSet.fieldByName(name).setValue(value);
}

} // namespace db
