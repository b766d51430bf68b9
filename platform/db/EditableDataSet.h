#pragma once

#include "platform/db/Query.h"

namespace db {

// A query whose rows are written back to one table with four statements:
//   insert:  insert into T (every column, table order) values (:COLUMN, ...)
//   modify:  update T set every column (ID included) = :COLUMN where ID = :OLD_ID
//   delete:  delete from T where ID = :OLD_ID
//   refresh: Select every column from T where ID = :ID
// ":NAME" takes the record's field of that name, ":OLD_NAME" its value as
// read. A record begun gets its key from the generator, drawn in the
// transaction before the new-record event. Every post and delete goes to the
// server at once.
class EditableDataSet : public Query {
    Q_OBJECT
public:
    EditableDataSet(const QString &name, Transaction &transaction, const QString &table, QObject *parent = nullptr);

    const QString &table() const { return table_; }
    QString generatorName;                // e.g. INSTALACION
    QString keyField = QStringLiteral("ID");

    // The statements, built from the table's columns at the first open.
    QString insertSql() const { return insertSql_; }
    QString modifySql() const { return modifySql_; }
    QString deleteSql() const { return deleteSql_; }
    QString refreshSql() const { return refreshSql_; }

protected:
    void openCursor() override;
    void drawKey(Row &row) override;
    void writeRecord(bool inserting, const Row &values, const Row &original) override;
    void deleteRow(const Row &original) override;
    bool reloadRow(Row &row) override;

private:
    void buildStatements();
    void bind(Statement &statement, const Row &values, const Row &original) const;
    Statement &prepared(std::unique_ptr<Statement> &statement, const QString &text);

    QString table_;
    QStringList columns_;
    QString insertSql_, modifySql_, deleteSql_, refreshSql_;
    std::unique_ptr<Statement> insert_, modify_, delete_, refresh_, generator_;
};

} // namespace db
