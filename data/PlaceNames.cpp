/*
 * Reads place names from the database once into two hashes, keyed by province and code, so that
 * later lookups need no query. Until load has run, both lookups return an empty string.
 */
#include "data/PlaceNames.h"

#include "platform/db/Statement.h"

const char *const PlaceNames::kSql =
    "select CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION";

QString PlaceNames::key(const QString &province, const QString &code)
{
    // A separator no code holds keeps ("1", "23") apart from ("12", "3").
    return province + QLatin1Char('\x1f') + code;
}

void PlaceNames::load(db::Transaction &transaction)
{
    QHash<QString, QString> municipalities;
    QHash<QString, QString> entities;
    db::Statement statement(transaction);
    statement.prepare(QString::fromLatin1(kSql));
    statement.execute();
    while (statement.fetch()) {
        const QString code = statement.value(1).toString();
        // A code ending in 0000 names a municipality; other codes name an entity within one.
        QHash<QString, QString> &names = code.endsWith(QLatin1String("0000")) ? municipalities : entities;
        names.insert(key(statement.value(0).toString(), code), statement.value(2).toString());
    }
    // Swapped in only after the last row, so a load that throws leaves the previous names intact.
    municipalities_.swap(municipalities);
    entities_.swap(entities);
}

QString PlaceNames::municipality(const QString &province, const QString &code) const
{
    return code.isEmpty() ? QString() : municipalities_.value(key(province, code));
}

QString PlaceNames::entity(const QString &province, const QString &code) const
{
    // An unknown code also gives an empty string.
    return code.isEmpty() ? QString() : entities_.value(key(province, code));
}
