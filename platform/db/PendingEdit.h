#pragma once

#include "platform/db/DataSet.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace db {

// What a data set's edit or insert not yet posted holds, taken so it can be
// put back on the data set once it is open again (after the connection was
// made anew): the record's key, and the values the user changed (of a new
// record, every value given but its key, which is drawn again).
class PendingEdit {
public:
    // Nothing pending when the data set is not editing.
    static PendingEdit of(const DataSet &dataSet, const QString &keyField);

    bool empty() const { return state_ == DataSetState::Browse; }
    // The key of the record edited; invalid for a new record.
    const QVariant &key() const { return key_; }

    // Begins the same edit again on the record of the same key (which must
    // be current) or a new record, and sets the values taken. The data set's
    // rules run as they do for the user's typing; a refusal propagates.
    void putBack(DataSet &dataSet) const;

private:
    DataSetState state_ = DataSetState::Browse;
    QVariant key_;
    std::vector<std::pair<QString, QVariant>> values_;
};

} // namespace db
