#include "platform/db/EditableDataSet.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/WaitNotice.h"

#include <algorithm>
#include <chrono>

namespace db {

namespace {
const QString kOldPrefix = QStringLiteral("OLD_");
// Prepared modify statements kept at most; past it they are prepared again.
constexpr std::size_t kMaxModifyStatements = 64;

const QString kStillBeingWritten = QStringLiteral(
    "Otro puesto de trabajo está grabando este registro y no ha terminado tras %1 segundos de espera; "
    "sus cambios no se han grabado: vuelva a grabar en un momento");
} // namespace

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
    columnFields_.clear();
    for (int i = 0; i < select.columnCount(); ++i) {
        const ColumnInfo &c = select.column(i);
        if (c.relation.compare(table_, Qt::CaseInsensitive) != 0 || c.field.isEmpty())
            continue;
        // Every column is written by an insert: one without a field would be
        // left empty.
        Field *field = findField(c.field);
        if (!field)
            throw DataError(QStringLiteral("%1: falta el campo de la columna '%2'").arg(objectName(), c.field));
        columns_.append(c.field);
        columnFields_.push_back(field);
    }
    QStringList values;
    for (const QString &column : std::as_const(columns_))
        values.append(QLatin1Char(':') + column);
    insertSql_ = QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(table_, columns_.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    deleteSql_ = QStringLiteral("delete from %1 where %2 = :OLD_%2").arg(table_, keyField);
    refreshSql_ = QStringLiteral("Select %1 from %2 where %3 = :%3")
                      .arg(columns_.join(QStringLiteral(", ")), table_, keyField);
}

QString EditableDataSet::modifySql(const QStringList &changedColumns) const
{
    std::vector<int> changed;
    for (int i = 0; i < columns_.size(); ++i) {
        if (changedColumns.contains(columns_[i], Qt::CaseInsensitive))
            changed.push_back(i);
    }
    return modifySql(changed);
}

std::vector<int> EditableDataSet::comparedColumns(const std::vector<int> &changed) const
{
    std::vector<int> compared;
    for (int i = 0; i < columns_.size(); ++i) {
        const QString &column = columns_[i];
        const bool wanted = std::find(changed.begin(), changed.end(), i) != changed.end() ||
                            guardColumns.contains(column, Qt::CaseInsensitive);
        // The key is the row's address already. A value stored transformed
        // (a password sealed with a fresh nonce) is compared as stored: the
        // stored form changes only when its clear value does (Field keeps
        // the form read while the clear value stays), so another
        // workstation's new password is told apart from the one read.
        if (wanted && column.compare(keyField, Qt::CaseInsensitive) != 0)
            compared.push_back(i);
    }
    return compared;
}

bool EditableDataSet::storedAsRead(const std::vector<int> &changed, const Row &original)
{
    Row stored = original;
    if (!reloadRow(stored))
        return false;
    for (int i : comparedColumns(changed)) {
        const Field &field = *columnFields_[static_cast<std::size_t>(i)];
        if (!sameValue(rowValue(stored, field), rowValue(original, field)))
            return false;
    }
    return true;
}

QString EditableDataSet::modifySql(const std::vector<int> &changed) const
{
    QStringList assignments, checks;
    for (int i : changed)
        assignments.append(columns_[i] + QStringLiteral(" = :") + columns_[i]);
    for (int i : comparedColumns(changed))
        checks.append(columns_[i] + QStringLiteral(" is not distinct from :") + kOldPrefix + columns_[i]);
    QString text = QStringLiteral("update %1 set %2 where %3 = :OLD_%3")
                       .arg(table_, assignments.join(QStringLiteral(", ")), keyField);
    for (const QString &check : std::as_const(checks))
        text += QStringLiteral(" and ") + check;
    return text;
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

Statement &EditableDataSet::modifyStatement(const std::vector<int> &changed)
{
    auto found = modifies_.find(changed);
    if (found != modifies_.end())
        return *found->second;
    if (modifies_.size() >= kMaxModifyStatements)
        modifies_.clear();
    std::unique_ptr<Statement> statement;
    prepared(statement, modifySql(changed));
    return *modifies_.emplace(changed, std::move(statement)).first->second;
}

std::vector<int> EditableDataSet::changedColumns(const Row &values, const Row &original) const
{
    std::vector<int> changed;
    for (std::size_t i = 0; i < columnFields_.size(); ++i) {
        const Field &field = *columnFields_[i];
        if (!sameValue(rowValue(values, field), rowValue(original, field)))
            changed.push_back(static_cast<int>(i));
    }
    // A value stored transformed is written only when its clear value
    // changed (its stored form then changes too): written back with every
    // change of the row, it would undo another workstation's new password.
    return changed;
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

bool EditableDataSet::writeRecord(bool inserting, const Row &values, const Row &original)
{
    const MayWait waiting;
    if (inserting) {
        Statement &statement = prepared(insert_, insertSql_);
        bind(statement, values, original);
        statement.execute();
        return true;
    }
    const std::vector<int> changed = changedColumns(values, original);
    if (changed.empty())
        return true; // nothing to write
    Statement &statement = modifyStatement(changed);
    bind(statement, values, original);
    using Clock = std::chrono::steady_clock;
    // The server counts its wait in whole seconds: one that ends within the
    // last of them ran its time.
    const auto waitRunOut = std::chrono::seconds(Transaction::kLockTimeoutSeconds - 1);
    const Clock::time_point start = Clock::now();
    for (;;) {
        try {
            statement.execute();
            // No row: deleted, or one of the columns compared holds another value.
            return statement.affectedRows() == 1;
        } catch (const DatabaseError &error) {
            if (!error.isUpdateConflict())
                throw;
            // Waited for another workstation's change of the row: stored now,
            // or still unsaved when the wait ran out. The stored row tells
            // whether the change met is one of the columns compared.
            if (!storedAsRead(changed, original))
                return false;
            // A change of other columns that was committed while this write
            // waited ends it as a conflict too; the row now holds it, so the
            // same write goes through at once. A wait that ran its full time
            // (or others writing the row without a pause for as long) is the
            // other workstation still writing.
            if (Clock::now() - start >= waitRunOut)
                throw DatabaseError(kStillBeingWritten.arg(Transaction::kLockTimeoutSeconds), error.codes());
        }
    }
}

void EditableDataSet::deleteRow(const Row &original)
{
    const MayWait waiting;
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
