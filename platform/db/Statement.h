#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace db {

class Transaction;

// One column of a statement's result, as the server describes it.
struct ColumnInfo {
    QString name;     // the column's alias (its name unless renamed)
    QString field;    // the table column behind it, empty for expressions
    QString relation; // its table, empty for expressions
    QMetaType::Type type = QMetaType::UnknownType;
    int size = 0;     // characters for text, bytes otherwise
    int scale = 0;    // negative for exact decimals (NUMERIC, DECIMAL)
    bool nullable = true;
    bool fixedLength = false; // CHAR rather than VARCHAR
};

// A prepared SQL statement with named parameters (":NAME"), run in a
// transaction. A SELECT opens a cursor whose rows are fetched one at a time,
// as they are needed; any other statement runs at once and keeps the row it
// returns, if any (EXECUTE PROCEDURE).
class Statement {
public:
    explicit Statement(Transaction &transaction);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void prepare(const QString &sql);
    bool prepared() const;
    QString sql() const;

    // Distinct parameter names, upper case, in order of first appearance.
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;
    // Sets every occurrence of the parameter; an invalid QVariant is NULL.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    void execute();
    bool isSelect() const;
    // Rows the last execute inserted, updated or deleted.
    quint64 affectedRows() const;
    // Moves to the next row of an open cursor; false (and the cursor closed)
    // past the last one.
    bool fetch();
    bool cursorOpen() const;
    void close();

    int columnCount() const;
    const ColumnInfo &column(int index) const;
    int columnIndex(const QString &name) const; // -1 when absent; no case
    QVariant value(int index) const;            // of the current row
    QVariant value(const QString &name) const;
    QVariantList row() const;

    // The current row in a compact form kept by data sets (a few hundred
    // bytes instead of one object per value), and one value read back from
    // it. A packed row is read with the statement that packed it, as long
    // as it stays prepared.
    QByteArray packRow() const;
    QVariant unpack(const QByteArray &packed, int index) const;

private:
    void prepareAgainWhenStale();

    struct State;
    std::unique_ptr<State> d;
};

// Runs a statement that returns at most one row and gives that row's first
// value (invalid when there is no row).
QVariant selectValue(Transaction &transaction, const QString &sql,
                     const QVariantMap &params = {});

// Runs a statement that returns no rows.
void executeSql(Transaction &transaction, const QString &sql, const QVariantMap &params = {});

} // namespace db
