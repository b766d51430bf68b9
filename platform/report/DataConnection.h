#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace db {
class DataSet;
class Field;
class Query;
} // namespace db

namespace report {

// A named data connection through which a report reads a data set, as
// `RVDinstalacion` reads `DSinstalacion`. Reports name connections; a
// project finds them by name among those added to it.
class DataConnection : public QObject {
    Q_OBJECT
public:
    DataConnection(const QString &name, db::DataSet *dataSet = nullptr, QObject *parent = nullptr);

    db::DataSet *dataSet() const { return dataSet_; }
    void setDataSet(db::DataSet *dataSet) { dataSet_ = dataSet; }

    // For a long list: a run reads the rows from a cursor of its own (a copy
    // of the query: its transaction, text, key, parameters and fields, in
    // the same order), a window at a time, and drops them once printed, so
    // that what it holds does not grow with the list. The data set itself is
    // neither moved nor read. Only for a db::Query read by key (windowKey)
    // whose calculated fields compute from the data set they are handed;
    // any other data set is read in place.
    bool readsOwnCursor = false;

private:
    db::DataSet *dataSet_;
};

// One run's reading of a connection, by row number from the first.
//
// In place: it opens the data set if it is closed and holds back its
// controls' notifications; the rows are read by index without moving the
// current record, so no event of the data set runs and its details stay on
// their master. The destructor leaves the data set as it was found: closed
// again if it was closed, else on the same row under the same filter (which
// the walk never touches), and tells the controls once.
//
// Through a cursor of its own (readsOwnCursor): the copy is walked forward a
// window at a time, holding at most the data set's window of rows around
// the last one asked for; a row before those is reached by starting again
// from the first. The count is learnt when the walk first reaches the end.
class ConnectionWalk {
public:
    explicit ConnectionWalk(DataConnection &connection);
    ~ConnectionWalk();
    ConnectionWalk(const ConnectionWalk &) = delete;
    ConnectionWalk &operator=(const ConnectionWalk &) = delete;

    const QString &name() const { return name_; }
    // Whether the list has a row of that number (reading on as needed).
    bool hasRow(int row);
    // How many rows the list has (reading to its end once).
    int rowCount();
    // The field of that name; refused with a message naming the field and
    // the connection when the data set has none.
    const db::Field &field(const QString &fieldName) const;
    // The text a field shows in a row: under the format given, or the
    // field's own display format when format is empty.
    QString text(const db::Field &field, int row, const QString &format);

private:
    // The index among the rows held of that row number, read on to it; -1
    // when the list has no such row.
    int heldRow(int row);

    QString name_;
    db::DataSet *dataSet_;            // the connection's
    std::unique_ptr<db::Query> copy_; // the cursor of its own, when reading through one
    db::DataSet *reader_;             // what the rows are read from: dataSet_ or the copy
    bool wasActive_ = false;
    int position_ = -1; // the row number of the copy's current record; -1 before the first read
    int count_ = -1;    // known once the end was reached
};

} // namespace report
