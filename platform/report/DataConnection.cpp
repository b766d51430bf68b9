/*
 * Reads the rows of a data set for a report by row number, either in place or through a separate
 * copy of the query. A ConnectionWalk settles which in its constructor, and reader_ then stands
 * for the source chosen. A caller takes a field from the walk and passes it to text with a row
 * number. Both hasRow and text go through heldRow, which turns a row number into an index among
 * the rows currently held.
 */
#include "platform/report/DataConnection.h"

#include "platform/Error.h"
#include "platform/db/DataSet.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <limits>

namespace report {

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
        // The copy is opened before the controls are held back, so if this throws there is nothing
        // to undo on them.
        copy_ = query->readingCopy();
        copy_->open();
        if (copy_->readsByKey()) {
            reader_ = copy_.get();
            position_ = copy_->isEmpty() ? -1 : 0;
            // An empty list is already known to have 0 rows; otherwise -1 means the count is not
            // known yet.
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
        // A destructor does not run for an object whose constructor threw, so the controls must be
        // released here.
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
        // position_ - recNo() is the row number of the first row held. With position_ 300 and
        // recNo() 100 that is 200, so row 210 is at index 100 + 210 - 300 = 10.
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
        // Both indices are read before the move, which may renumber the rows held: going from 20
        // to 99 adds 79 to position_.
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
    // The index is good only until the next heldRow call, and only for a field obtained from this
    // walk, because field looks it up in reader_.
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
    // Text and the remaining types ignore the format given.
    default:
        return field.displayTextAt(row);
    }
}

} // namespace report
