/*
 * Turns a procedure name and a set of named values into an EXECUTE PROCEDURE statement. The first
 * execProc() reads the input names from the server's catalogue and prepares the statement, which
 * later calls reuse. Each run then binds the stored values by name, and param() looks among the
 * statement's columns before it falls back to those values.
 */
#include "platform/db/StoredProc.h"

#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace db {

StoredProc::StoredProc(Transaction &transaction, QString procedure)
    : transaction_(transaction), procedure_(std::move(procedure))
{
}

// Defined here because unique_ptr needs the complete Statement to delete it.
StoredProc::~StoredProc() = default;

void StoredProc::setParam(const QString &name, const QVariant &value) { values_.insert(name.toUpper(), value); }

QVariant StoredProc::param(const QString &name) const
{
    if (statement_ && statement_->columnIndex(name) >= 0)
        return statement_->value(name);
    return values_.value(name.toUpper());
}

void StoredProc::prepare()
{
    // The input parameters in declaration order, from the server's catalogue.
    Statement catalogue(transaction_);
    catalogue.prepare(QStringLiteral("select trim(RDB$PARAMETER_NAME) from RDB$PROCEDURE_PARAMETERS "
                                     "where RDB$PROCEDURE_NAME = :NAME and RDB$PARAMETER_TYPE = 0 "
                                     "order by RDB$PARAMETER_NUMBER"));
    catalogue.setParam(QStringLiteral("NAME"), procedure_);
    catalogue.execute();
    inputs_.clear();
    while (catalogue.fetch())
        inputs_.append(catalogue.value(0).toString());

    QStringList placeholders;
    for (const QString &input : std::as_const(inputs_))
        placeholders.append(QLatin1Char(':') + input);
    // Inputs A and B of procedure P give EXECUTE PROCEDURE P (:A, :B); without inputs the
    // parentheses are left out.
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + procedure_;
    if (!placeholders.isEmpty())
        sql += QStringLiteral(" (") + placeholders.join(QStringLiteral(", ")) + QLatin1Char(')');
    auto statement = std::make_unique<Statement>(transaction_);
    statement->prepare(sql);
    // Stored only once prepared: if prepare() throws, statement_ stays null and the next
    // execProc() tries again.
    statement_ = std::move(statement);
}

void StoredProc::execProc()
{
    if (!statement_)
        prepare();
    // Values stay from one run to the next until replaced; an input never set is bound as an
    // invalid QVariant.
    for (const QString &input : std::as_const(inputs_))
        statement_->setParam(input, values_.value(input.toUpper()));
    statement_->execute();
}

} // namespace db
