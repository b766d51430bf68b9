#pragma once

#include <QHash>
#include <QString>

namespace db {
class Transaction;
} // namespace db

// The names of every municipality and population entity of Spain, read
// whole from SIGDAT_ENTIDAD_POBLACION in one statement, so a list of
// installations anywhere can name their places without a query per row.
// Codes repeat from one province to the next: a name is found by the
// province and the code together. A municipality's code ends in "0000",
// an entity's does not, as the location lists tell them apart.
class PlaceNames {
public:
    // Reads the table again, replacing what was held.
    void load(db::Transaction &transaction);

    // Empty text when the pair names no municipality (or no entity).
    QString municipality(const QString &province, const QString &code) const;
    QString entity(const QString &province, const QString &code) const;

    qsizetype size() const { return municipalities_.size() + entities_.size(); }

    // The statement load() runs.
    static const char *const kSql;

private:
    static QString key(const QString &province, const QString &code);

    QHash<QString, QString> municipalities_;
    QHash<QString, QString> entities_;
};
