#include "platform/report/DataConnection.h"

#include "platform/Error.h"
#include "platform/db/DataSet.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

#include <limits>

namespace report {

namespace {

// A query of its own over the same rows: the same transaction, text, key,
// parameter values and master, and the same fields in the same order, so
// that calculated fields find their neighbours where they were. No event of
// the query is taken: nothing hears the copy move.
std::unique_ptr<db::Query> copyOf(const db::Query &query)
{
    auto copy = std::make_unique<db::Query>(query.objectName(), query.transaction());
    copy->sql = query.sql;
    copy->windowKey = query.windowKey;
    static const QRegularExpression paramName(QStringLiteral(":([A-Za-z_][A-Za-z0-9_$]*)"));
    for (const auto &match : paramName.globalMatch(query.sql.join(QLatin1Char('\n')))) {
        if (const QVariant value = query.param(match.captured(1)); value.isValid())
            copy->setParam(match.captured(1), value);
    }
    copy->setMasterSource(query.masterSource());
    for (const auto &field : query.fields()) {
        db::Field *made = nullptr;
        switch (field->kind()) {
        case db::Field::Kind::Data:
            made = &copy->addField(field->fieldName(), field->name());
            break;
        case db::Field::Kind::Lookup:
            made = &copy->addLookupField(field->name(), field->fieldName(), field->keyFieldName,
                                         field->lookupDataSet ? *field->lookupDataSet : *copy,
                                         field->lookupKeyField, field->lookupResultField, field->size);
            made->lookupDataSet = field->lookupDataSet;
            break;
        case db::Field::Kind::Calculated:
            made = &copy->addCalculatedField(field->name(), field->fieldName(), field->dataType, field->calculate);
            break;
        }
        if (field->kind() != db::Field::Kind::Data)
            made->dataType = field->dataType; // a data field's comes from its column
        made->size = field->size;
        made->displayFormat = field->displayFormat;
        made->editMask = field->editMask;
        made->alignment = field->alignment;
        made->fromDatabase = field->fromDatabase;
    }
    return copy;
}

} // namespace

DataConnection::DataConnection(const QString &name, db::DataSet *dataSet, QObject *parent)
    : QObject(parent), dataSet_(dataSet)
{
    setObjectName(name);
}

ConnectionWalk::ConnectionWalk(DataConnection &connection)
    : name_(connection.objectName()), dataSet_(connection.dataSet()), reader_(connection.dataSet())
{
    if (!dataSet_)
        throw platform::Error(QStringLiteral("La conexión de datos %1 no tiene conjunto de datos").arg(name_));
    if (auto *query = qobject_cast<db::Query *>(dataSet_);
        connection.readsOwnCursor && query && !query->windowKey.isEmpty()) {
        copy_ = copyOf(*query);
        copy_->open();
        if (copy_->readsByKey()) {
            reader_ = copy_.get();
            position_ = copy_->isEmpty() ? -1 : 0;
            count_ = copy_->isEmpty() ? 0 : -1;
            return;
        }
        // A text that cannot be read by key: one cursor would hold every
        // row anyway, so the data set's own rows serve.
        copy_.reset();
    }
    wasActive_ = dataSet_->active();
    dataSet_->disableControls();
    try {
        dataSet_->open();
    } catch (...) {
        dataSet_->enableControls();
        throw;
    }
}

ConnectionWalk::~ConnectionWalk()
{
    if (copy_) {
        try {
            copy_->close();
        } catch (...) {
            // A close the server cannot hear leaves the copy closed anyway.
        }
        return;
    }
    try {
        if (!wasActive_)
            dataSet_->close();
    } catch (...) {
        // A close the server cannot hear leaves the data set closed anyway.
    }
    dataSet_->enableControls();
}

int ConnectionWalk::heldRow(int row)
{
    if (!copy_) {
        while (row >= dataSet_->recordCount()) {
            if (dataSet_->allFetched() || !dataSet_->active())
                return -1;
            dataSet_->fetchMore(256);
        }
        return row;
    }
    if (row < 0 || (count_ >= 0 && row >= count_))
        return -1;
    // Rows before those held: from the first again (a second pass).
    if (row < position_ - copy_->recNo()) {
        copy_->first();
        position_ = 0;
    }
    for (;;) {
        const int held = copy_->recNo() + row - position_;
        if (held < copy_->recordCount())
            return held;
        if (copy_->allFetched()) {
            count_ = position_ + copy_->recordCount() - copy_->recNo();
            return -1;
        }
        // Standing on the last row held reads the next window and drops
        // the rows far behind.
        const int from = copy_->recNo();
        const int to = copy_->recordCount() - 1;
        copy_->moveTo(to);
        position_ += to - from;
    }
}

bool ConnectionWalk::hasRow(int row) { return heldRow(row) >= 0; }

int ConnectionWalk::rowCount()
{
    if (!copy_) {
        while (dataSet_->active() && !dataSet_->allFetched())
            dataSet_->fetchMore(256);
        return dataSet_->active() ? dataSet_->recordCount() : 0;
    }
    if (count_ < 0)
        heldRow(std::numeric_limits<int>::max() - 1);
    return count_;
}

const db::Field &ConnectionWalk::field(const QString &fieldName) const
{
    const db::Field *found = reader_->findField(fieldName);
    if (!found)
        throw platform::Error(
            QStringLiteral("La conexión de datos %1 no tiene el campo %2").arg(name_, fieldName));
    return *found;
}

QString ConnectionWalk::text(const db::Field &field, int row, const QString &format)
{
    row = heldRow(row);
    if (row < 0)
        return {};
    if (format.isEmpty())
        return field.displayTextAt(row);
    const QVariant value = field.valueAt(row);
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return db::formatNumber(value.toDouble(), format);
    case QMetaType::QDate:
        return db::formatDate(value.toDate(), format);
    case QMetaType::QDateTime:
        return db::formatDateTime(value.toDateTime(), format);
    default:
        return field.displayTextAt(row);
    }
}

} // namespace report
