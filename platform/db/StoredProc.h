#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace db {

class Statement;
class Transaction;

// Runs a stored procedure with input and output parameters in the open
// transaction; it neither starts nor commits one.
class StoredProc {
public:
    StoredProc(Transaction &transaction, QString procedure);
    ~StoredProc();

    const QString &procedure() const { return procedure_; }
    void setParam(const QString &name, const QVariant &value);
    // An output parameter after execProc(), or an input as set.
    QVariant param(const QString &name) const;
    void execProc();

private:
    void prepare();

    Transaction &transaction_;
    QString procedure_;
    QStringList inputs_; // input parameter names in declaration order
    QVariantMap values_;
    std::unique_ptr<Statement> statement_;
};

} // namespace db
