/*
 * Reads, assigns and formats the value of one field of a DataSet. Reads go from value() through
 * valueAt(), which takes the value from the owner's rows or edit buffer, looks it up in another
 * data set or calls the calculate function. Writes go from setText() or setAsString() to
 * setValue(), which converts the value, stores it in the owner's record and runs the events,
 * undoing the store if a handler throws. Assigning to a lookup field ends as an assignment to its
 * key field.
 */
#include "platform/db/Field.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/EditMask.h"
#include "platform/db/Win1252.h"

#include <QDateTime>

namespace db {

namespace {

const QString kInvalidInteger = QStringLiteral("'%1' no es un valor entero válido");
const QString kInvalidFloat = QStringLiteral("'%1' no es un valor de coma flotante válido");
// A date field is refused as a date, a date-and-time field (TIMESTAMP) as one.
const QString kInvalidDate = QStringLiteral("'%1' no es una fecha válida");
const QString kInvalidDateTime = QStringLiteral("'%1' no es una fecha y hora válida");
const QString kReadOnly = QStringLiteral("El campo '%1' no se puede modificar");

} // namespace

Field::Field(DataSet &owner, QString name, QString fieldName, Kind kind)
    : owner_(owner), name_(std::move(name)), fieldName_(std::move(fieldName)), kind_(kind)
{
}

bool Field::isNumeric() const
{
    switch (dataType) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: return true;
    default: return false;
    }
}

bool Field::isText() const { return dataType == QMetaType::QString; }

int Field::maxLength() const
{
    const EditMask mask(editMask);
    if (!mask.isEmpty())
        return mask.length();
    return isText() ? size : 0;
}

Field *Field::keyField() const { return kind_ == Kind::Lookup ? owner_.findField(keyFieldName) : nullptr; }

QVariant Field::value() const { return valueAt(-1); }

// Gives the value as the record holds it, before fromDatabase. With a recordCount() of 5, row 5
// gives a null value, while row -1 gives the current record's.
QVariant Field::storedValueAt(int row) const
{
    if (row < 0)
        return owner_.rowValue(owner_.currentRow(), *this);
    if (row >= owner_.recordCount())
        return {};
    // The row being edited comes from buffer_, the others from rows_, so a list drawn during an
    // edit shows the pending values in that row.
    if (owner_.editing() && row == owner_.recNo())
        return owner_.rowValue(owner_.buffer_, *this);
    return owner_.rowValue(owner_.rows_[static_cast<std::size_t>(row)], *this);
}

QVariant Field::valueAt(int row) const
{
    switch (kind_) {
    case Kind::Data:
        return fromDatabase ? fromDatabase(storedValueAt(row)) : storedValueAt(row);
    case Kind::Lookup: {
        // The key is read at the same row, so each row of a list gets its own result and not the
        // current record's.
        const Field *key = keyField();
        if (!key || !lookupDataSet)
            return {};
        // Resolved against the lookup data set's rows as they are now.
        return lookupDataSet->lookup(lookupKeyField, key->valueAt(row), lookupResultField);
    }
    case Kind::Calculated:
        return calculate ? calculate(owner_, row) : QVariant();
    }
    return {};
}

void Field::setValue(const QVariant &newValue)
{
    if (kind_ == Kind::Lookup) {
        // Assigning the shown value picks the catalogue row that has it.
        QVariant key;
        // A null value skips the search and leaves the key null, so clearing a lookup field clears
        // its key field.
        if (!newValue.isNull() && lookupDataSet) {
            lookupDataSet->open();
            key = lookupDataSet->lookup(lookupResultField, newValue, lookupKeyField);
        }
        setLookupKey(key);
        return;
    }
    if (kind_ == Kind::Calculated)
        throw DataError(kReadOnly.arg(fieldName_));
    owner_.requireEditing(*this);

    QVariant stored = newValue;
    // An empty text becomes NULL, so the record does not tell the two apart. A value of another
    // type is stored as its text.
    if (isText() && !stored.isNull()) {
        const QString text = stored.toString();
        stored = text.isEmpty() ? QVariant() : QVariant(text);
    } else if (!stored.isNull() && stored.typeId() == QMetaType::QString) {
        stored = convert(stored.toString());
    } else if (!stored.isNull() && stored.typeId() != dataType && stored.canConvert(QMetaType(dataType))) {
        // QVariant leaves a null value here when the conversion itself fails.
        stored.convert(QMetaType(dataType));
    }

    const QVariant previous = storedValueAt(-1); // the record being edited
    // Both sides of the comparison are plain values, as value() has passed through fromDatabase.
    // previous is already in stored form and must not go through toDatabase a second time. A throw
    // here leaves the record untouched, since nothing has been stored yet.
    if (toDatabase)
        stored = stored == value() ? previous : toDatabase(stored);
    // Checked after toDatabase, because it is the stored form that has to fit the character set.
    if (stored.typeId() == QMetaType::QString)
        win1252::requireEncodable(stored.toString());
    // Kept so that a refusal neither marks an unchanged record as modified nor clears the mark
    // left by an earlier assignment.
    const bool wasModified = owner_.modified();
    // Stored before onValidate runs, because the handler reads the proposed value through value().
    owner_.storeFieldValue(*this, stored);
    try {
        if (onValidate)
            onValidate(*this);
        owner_.setModified(true);
        if (onChange)
            onChange(*this);
    } catch (...) {
        // The old value goes back directly, not through setValue(), which would run the handlers
        // again. Controls are notified here too, since a handler may have made them show the
        // refused value.
        owner_.storeFieldValue(*this, previous);
        owner_.setModified(wasModified);
        owner_.notify(DataEvent::FieldChanged, this);
        throw;
    }
    owner_.notify(DataEvent::FieldChanged, this);
}

void Field::checkStorable(const QString &text) const
{
    if (kind_ == Kind::Data && isText() && !toDatabase)
        win1252::requireEncodable(text);
}

// Goes through the key field's setValue(), so the conversion, the editing check and the events are
// the key field's; this field's own onValidate and onChange are not run.
void Field::setLookupKey(const QVariant &key)
{
    Field *target = keyField();
    if (!target)
        throw DataError(kReadOnly.arg(fieldName_));
    target->setValue(key);
}

QVariant Field::convert(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    switch (dataType) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        bool ok = false;
        const qlonglong number = trimmed.toLongLong(&ok);
        // The number is parsed as 64 bits and then checked against the narrower type: 3000000000
        // is refused for Int, whose maximum is 2147483647, but accepted for LongLong.
        if (!ok || (dataType == QMetaType::Int && (number < INT_MIN || number > INT_MAX)))
            throw DataError(kInvalidInteger.arg(text));
        return dataType == QMetaType::Int ? QVariant(int(number)) : QVariant(number);
    }
    case QMetaType::Double: {
        double number = 0;
        if (!parseNumber(trimmed, &number))
            throw DataError(kInvalidFloat.arg(text));
        return number;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime when = parseDateTime(trimmed);
        if (!when.isValid())
            throw DataError((dataType == QMetaType::QDate ? kInvalidDate : kInvalidDateTime).arg(text));
        return dataType == QMetaType::QDate ? QVariant(when.date()) : QVariant(when);
    }
    default:
        return text;
    }
}

void Field::setAsString(const QString &text)
{
    // Lookup and calculated fields take the other branch: setValue() searches the text as a shown
    // value for the first and refuses the second.
    if (kind_ == Kind::Data && !isText())
        setValue(convert(text));
    else
        setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

void Field::setText(const QString &text)
{
    if (onSetText)
        onSetText(*this, text);
    else
        setAsString(text);
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double: return formatNumber(v.toDouble(), QString());
    case QMetaType::QDate: return formatDate(v.toDate(), QString());
    case QMetaType::QDateTime: return formatDateTime(v.toDateTime(), QString());
    default: return v.toString();
    }
}

QString Field::format(const QVariant &v) const
{
    if (v.isNull())
        return {};
    // Chosen by the value's own type, not by dataType, since a lookup or a calculation can return
    // another type than the one declared.
    switch (v.typeId()) {
    case QMetaType::Double:
        return formatNumber(v.toDouble(), displayFormat);
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Without a display format an integer keeps its own digits and avoids double, which holds
        // every whole number exactly only up to 2^53.
        return displayFormat.isEmpty() ? v.toString() : formatNumber(v.toDouble(), displayFormat);
    case QMetaType::QDate: return formatDate(v.toDate(), displayFormat);
    case QMetaType::QDateTime: return formatDateTime(v.toDateTime(), displayFormat);
    default: return v.toString();
    }
}

QString Field::displayText() const { return format(value()); }

QString Field::displayTextAt(int row) const { return format(valueAt(row)); }

QString Field::editText() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    // The display format is left out for a Double: with "#,##0.00" the user would start from a
    // rounded text, and assigning it back would lose the further decimals.
    if (v.typeId() == QMetaType::Double)
        return formatNumber(v.toDouble(), QString());
    return format(v);
}

} // namespace db
