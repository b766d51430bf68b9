#include "platform/db/EditableDataSet.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

namespace db {

namespace {
const QString kOldPrefix = QStringLiteral("OLD_");
}

EditableDataSet::EditableDataSet(const QString &name, Transaction &transaction, const QString &table,
                                 QObject *parent)
    : Query(name, transaction, parent), table_(table)
{
}

void EditableDataSet::openCursor()
{
    Query::openCursor();
    if (insertSql_.isEmpty())
        buildStatements();
}

void EditableDataSet::buildStatements()
{
    // Every column of the table, in table order, as the select reports it.
    const Statement &select = selectStatement();
    columns_.clear();
    for (int i = 0; i < select.columnCount(); ++i) {
        const ColumnInfo &c = select.column(i);
        if (c.relation.compare(table_, Qt::CaseInsensitive) != 0 || c.field.isEmpty())
            continue;
        // Every column is written back: one without a field would be wiped.
        if (!findField(c.field))
            throw DataError(QStringLiteral("%1: falta el campo de la columna '%2'").arg(objectName(), c.field));
        columns_.append(c.field);
    }
    QStringList values, assignments;
    for (const QString &column : std::as_const(columns_)) {
        values.append(QLatin1Char(':') + column);
        assignments.append(column + QStringLiteral(" = :") + column);
    }
    insertSql_ = QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(table_, columns_.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    modifySql_ = QStringLiteral("update %1 set %2 where %3 = :OLD_%3")
                     .arg(table_, assignments.join(QStringLiteral(", ")), keyField);
    deleteSql_ = QStringLiteral("delete from %1 where %2 = :OLD_%2").arg(table_, keyField);
    refreshSql_ = QStringLiteral("Select %1 from %2 where %3 = :%3")
                      .arg(columns_.join(QStringLiteral(", ")), table_, keyField);
}

Statement &EditableDataSet::prepared(std::unique_ptr<Statement> &statement, const QString &text)
{
    if (!statement) {
        auto fresh = std::make_unique<Statement>(transaction());
        fresh->prepare(text);
        statement = std::move(fresh);
    }
    return *statement;
}

void EditableDataSet::bind(Statement &statement, const Row &values, const Row &original) const
{
    for (const QString &name : statement.paramNames()) {
        const bool old = name.startsWith(kOldPrefix) && !findField(name);
        const Field *field = findField(old ? name.mid(kOldPrefix.size()) : name);
        if (!field || field->kind() != Field::Kind::Data) {
            statement.setParam(name, QVariant());
            continue;
        }
        // The record holds each value as stored (Field::toDatabase).
        statement.setParam(name, rowValue(old ? original : values, *field));
    }
}

void EditableDataSet::drawKey(Row &row)
{
    if (generatorName.isEmpty())
        return;
    const Field *key = findField(keyField);
    if (!key || !rowValue(row, *key).isNull())
        return;
    Statement &generator = prepared(generator_, sql::generatorStatement(generatorName, 1));
    generator.execute();
    generator.fetch();
    const QVariant next = generator.value(0);
    generator.close();
    setRowValue(row, *key, next.toInt());
}

void EditableDataSet::writeRecord(bool inserting, const Row &values, const Row &original)
{
    Statement &statement = inserting ? prepared(insert_, insertSql_) : prepared(modify_, modifySql_);
    bind(statement, values, original);
    statement.execute();
}

void EditableDataSet::deleteRow(const Row &original)
{
    Statement &statement = prepared(delete_, deleteSql_);
    bind(statement, original, original);
    statement.execute();
}

bool EditableDataSet::reloadRow(Row &row)
{
    Statement &statement = prepared(refresh_, refreshSql_);
    bind(statement, row, row);
    statement.execute();
    const bool found = statement.fetch();
    if (found) {
        const std::vector<Field *> fields = dataFields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int column = statement.columnIndex(fields[i]->fieldName());
            if (column < 0)
                continue;
            row.set(i, statement.value(column));
        }
    }
    statement.close();
    return found;
}

} // namespace db
