#pragma once

#include "platform/db/DataSet.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace db {

// What a data set's edit or insert not yet stored holds, taken so it can be
// put back on the data set once it is open again (after the connection was
// made anew): the record's key (of a new record, the key drawn for it), the
// record as it was read, and the values the user gave (of a new record,
// every value given but its key).
class PendingEdit {
public:
    // Nothing pending when the data set is not editing.
    static PendingEdit of(const DataSet &dataSet, const QString &keyField);

    bool empty() const { return state_ == DataSetState::Browse; }
    // The key of the record edited, or drawn for the new one.
    const QVariant &key() const { return key_; }

    // Stands on the record of the key. When it holds every value given, the
    // edit was stored (its commit arrived and only the answer was lost):
    // nothing is put back. Otherwise the same edit begins again, compared
    // at its post with the record as it was read (a change made meanwhile
    // elsewhere is a conflict), or a new record (its key drawn again), and
    // the values are set. The data set's rules run as they do for the
    // user's typing; a refusal propagates, and so does a record deleted
    // elsewhere meanwhile.
    void putBack(DataSet &dataSet) const;

private:
    bool storedAlready(const DataSet &dataSet) const;

    DataSetState state_ = DataSetState::Browse;
    QString keyField_;
    QVariant key_;
    std::vector<QVariant> asRead_;
    std::vector<std::pair<QString, QVariant>> values_;
};

} // namespace db
