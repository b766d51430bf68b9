#include "platform/report/DataConnection.h"

#include "platform/Error.h"
#include "platform/db/DataSet.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Field.h"

namespace report {

DataConnection::DataConnection(const QString &name, db::DataSet *dataSet, QObject *parent)
    : QObject(parent), dataSet_(dataSet)
{
    setObjectName(name);
}

ConnectionWalk::ConnectionWalk(DataConnection &connection)
    : name_(connection.objectName()), dataSet_(connection.dataSet())
{
    if (!dataSet_)
        throw platform::Error(QStringLiteral("La conexión de datos %1 no tiene conjunto de datos").arg(name_));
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
    try {
        if (!wasActive_)
            dataSet_->close();
    } catch (...) {
        // A close the server cannot hear leaves the data set closed anyway.
    }
    dataSet_->enableControls();
}

bool ConnectionWalk::hasRow(int row)
{
    while (row >= dataSet_->recordCount()) {
        if (dataSet_->allFetched() || !dataSet_->active())
            return false;
        dataSet_->fetchMore(256);
    }
    return true;
}

int ConnectionWalk::rowCount()
{
    while (dataSet_->active() && !dataSet_->allFetched())
        dataSet_->fetchMore(256);
    return dataSet_->active() ? dataSet_->recordCount() : 0;
}

const db::Field &ConnectionWalk::field(const QString &fieldName) const
{
    const db::Field *found = dataSet_->findField(fieldName);
    if (!found)
        throw platform::Error(
            QStringLiteral("La conexión de datos %1 no tiene el campo %2").arg(name_, fieldName));
    return *found;
}

QString ConnectionWalk::text(const db::Field &field, int row, const QString &format) const
{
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
