// A demo database grown to hundreds of installations, for what holds only
// part of them at a time.
#pragma once

#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QList>

namespace testing {

// Copies of the first demo installation (with its cabinets and
// derivations) after the demo's, then every seventh key deleted: keys with
// gaps, as years of use leave them. Committed (retaining).
inline void addInstallations(db::Transaction &transaction, int copies)
{
    db::executeSql(transaction, QStringLiteral("execute block as declare i integer = 0; declare n integer; begin "
                                               "while (i < %1) do begin "
                                               "execute procedure COPIAR_INSTALACION 1 returning_values n; "
                                               "i = i + 1; end end")
                                    .arg(copies));
    db::executeSql(transaction, QStringLiteral("delete from INSTALACION where mod(ID, 7) = 0"));
    transaction.commitRetaining();
}

// The keys of the installations stored, in order.
inline QList<int> installationKeys(db::Transaction &transaction)
{
    db::Statement keys(transaction);
    keys.prepare(QStringLiteral("select ID from INSTALACION order by ID"));
    keys.execute();
    QList<int> result;
    while (keys.fetch())
        result << keys.value(0).toInt();
    return result;
}

} // namespace testing
