#pragma once

#include "platform/db/Query.h"

#include <map>

namespace db {

// A query whose rows are written back to one table with four statements:
//   insert:  insert into T (every column, table order) values (:COLUMN, ...)
//   modify:  update T set C = :C, ... where ID = :OLD_ID
//              and C is not distinct from :OLD_C ...
//   delete:  delete from T where ID = :OLD_ID
//   refresh: Select every column from T where ID = :ID
// ":NAME" takes the record's field of that name, ":OLD_NAME" its value as
// read. A record begun gets its key from the generator, drawn in the
// transaction before the new-record event. Every post and delete goes to the
// server at once.
//
// Several workstations share the rows: a modify writes only the columns the
// user changed, and only while their stored values (and those of the guard
// columns) are still the ones read. When another workstation has changed or
// deleted the row meanwhile, nothing is written and the data set settles the
// conflict (see DataSet::post).
class EditableDataSet : public Query {
    Q_OBJECT
public:
    EditableDataSet(const QString &name, Transaction &transaction, const QString &table, QObject *parent = nullptr);

    const QString &table() const { return table_; }
    QString generatorName;                // e.g. INSTALACION
    QString keyField = QStringLiteral("ID");
    // Columns whose stored value must still be the one read for any change
    // of the row to be written (a lock flag another workstation may set).
    QStringList guardColumns;

    // The statements, built from the table's columns at the first open; the
    // modify statement for the columns given (in any order).
    QString insertSql() const { return insertSql_; }
    QString modifySql(const QStringList &changedColumns) const;
    QString deleteSql() const { return deleteSql_; }
    QString refreshSql() const { return refreshSql_; }

protected:
    void openCursor() override;
    void drawKey(Row &row) override;
    bool writeRecord(bool inserting, const Row &values, const Row &original) override;
    void deleteRow(const Row &original) override;
    bool reloadRow(Row &row) override;

private:
    void buildStatements();
    void bind(Statement &statement, const Row &values, const Row &original) const;
    Statement &prepared(std::unique_ptr<Statement> &statement, const QString &text);
    // Positions in columns_ of the columns whose value differs from the one read.
    std::vector<int> changedColumns(const Row &values, const Row &original) const;
    // The changed and guard columns a modify compares with the values read.
    std::vector<int> comparedColumns(const std::vector<int> &changed) const;
    QString modifySql(const std::vector<int> &changed) const;
    // Whether the stored row still holds the values read in those columns.
    bool storedAsRead(const std::vector<int> &changed, const Row &original);
    Statement &modifyStatement(const std::vector<int> &changed);

    QString table_;
    QStringList columns_;
    std::vector<Field *> columnFields_; // the field of each column
    QString insertSql_, deleteSql_, refreshSql_;
    std::unique_ptr<Statement> insert_, delete_, refresh_, generator_;
    // Modify statements by the set of columns they write: a user changes
    // few combinations of fields, each prepared once.
    std::map<std::vector<int>, std::unique_ptr<Statement>> modifies_;
};

} // namespace db
