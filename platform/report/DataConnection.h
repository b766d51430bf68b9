#pragma once

#include <QObject>
#include <QString>

namespace db {
class DataSet;
class Field;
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

private:
    db::DataSet *dataSet_;
};

// One run's reading of a connection. It opens the data set if it is closed
// and holds back its controls' notifications; the rows are read by index from
// the first, without moving the current record, so no event of the data set
// runs and its details stay on their master. The destructor leaves the data
// set as it was found: closed again if it was closed, else on the same row
// under the same filter (which the walk never touches), and tells the
// controls once.
class ConnectionWalk {
public:
    explicit ConnectionWalk(DataConnection &connection);
    ~ConnectionWalk();
    ConnectionWalk(const ConnectionWalk &) = delete;
    ConnectionWalk &operator=(const ConnectionWalk &) = delete;

    const QString &name() const { return name_; }
    // Whether the data set has a row of that index (fetching as needed).
    bool hasRow(int row);
    // How many rows the data set holds (fetching them all).
    int rowCount();
    // The field of that name; refused with a message naming the field and
    // the connection when the data set has none.
    const db::Field &field(const QString &fieldName) const;
    // The text a field shows in a row: under the format given, or the
    // field's own display format when format is empty.
    QString text(const db::Field &field, int row, const QString &format) const;

private:
    QString name_;
    db::DataSet *dataSet_;
    bool wasActive_;
};

} // namespace report
