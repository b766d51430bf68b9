#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/KeyWindow.h"
#include "platform/db/Statement.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace db {

class Transaction;

// A data set over a SELECT statement with named parameters. A parameter
// that names a field of the master data source takes that field's current
// value (being edited included; NULL gives NULL); the others take the values
// set here. Whenever the master moves to another record the query is posted
// or dropped, closed and reopened with the new values.
//
// Without persistent fields, one field is made for each column.
class Query : public DataSet {
    Q_OBJECT
public:
    Query(const QString &name, Transaction &transaction, QObject *parent = nullptr);
    ~Query() override;

    QStringList sql; // one line per entry, as written
    // A unique column the rows are ordered by, for a query moved one record
    // at a time over many rows: its rows are then read by key, a window
    // around the current record, instead of all through one cursor (see
    // DataSet). The sql must be a select whose filter, if any, begins on a
    // line of its own with "where", and whose last line is "order by" this
    // column; any other shape is read through one cursor.
    QString windowKey;
    // A query read by key may also count its rows, on each opening, in the
    // background (RowCount): rowSpan() gives the count once it has arrived.
    bool countRows = false;

    // The statement of one window read for this sql and windowKey (see
    // windowStatement); empty when the rows are read through one cursor.
    QString windowSql(WindowRead read) const;

    RowSpan rowSpan() const override;
    // Waits for the count of this opening, when one runs, and gives it.
    RowSpan waitForRowSpan();

    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    // A query of its own over the same rows, to read them without moving
    // this one (a listing): the same transaction, text, key, parameter values
    // and master, and the same fields in the same order, so that calculated
    // fields find their neighbours where they were. No handler is copied:
    // nothing hears the copy move. It does not count its rows.
    std::unique_ptr<Query> readingCopy() const;

    void setMasterSource(DataSource *master);
    DataSource *masterSource() const { return masterLink_.source(); }

    Transaction &transaction() const { return transaction_; }

protected:
    void openCursor() override;
    bool fetchRow(Row &row) override;
    void closeCursor() override;
    void readWindow(WindowRead read, const QVariant &key, std::vector<Row> &rows) override;
    bool keyOfMatch(const Field &field, const QVariant &value, QVariant &key) override;

    // Columns of the open statement, for subclasses that write rows back.
    const Statement &selectStatement() const { return statement_; }
    // The current value of a parameter: the master's field of that name if
    // there is one, else the value set.
    QVariant currentParamValue(const QString &name) const;

private:
    class MasterLink : public DataLink {
    public:
        explicit MasterLink(Query &query) : query_(query) {}
        void dataEvent(DataEvent event, Field *field) override;

    private:
        Query &query_;
    };

    // Reads the fields of the packed rows this query fetched.
    class Decoder : public RowDecoder {
    public:
        explicit Decoder(const Query &query) : query_(query) {}
        QVariant decode(const QByteArray &packed, std::size_t index) const override;

    private:
        const Query &query_;
    };

    void bindParams(Statement &statement, const QVariant &key = {}) const;
    // The window reads of this sql, prepared when it can be read by key
    // (the same columns as the select); false when it cannot.
    bool prepareWindowReads();
    void startCount();
    QVariantList masterValues() const;
    void masterChanged();

    Transaction &transaction_;
    Statement statement_;
    // One per WindowRead, prepared with the select when it is read by key.
    std::vector<std::unique_ptr<Statement>> windowReads_;
    // Key lookups by column, prepared as they are first needed.
    std::vector<std::pair<QString, std::unique_ptr<Statement>>> matches_;
    std::unique_ptr<RowCount> counter_;
    bool counting_ = false; // this opening's count was started
    QString preparedSql_;
    QVariantMap params_;
    std::vector<Field *> boundFields_; // the data fields, in row order
    std::vector<int> columnOfField_;   // select column of each data field
    QVariantList lastMasterValues_;
    MasterLink masterLink_{*this};
    Decoder decoder_{*this};
};

} // namespace db
