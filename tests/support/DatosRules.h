// Small helpers shared by the data module's rule tests.
#pragma once

#include "tests/support/DatosFixture.h"

#include "platform/db/Statement.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace testing {

// Refusals of the data module's rules that several suites provoke.
inline const QString kEnviada =
    QStringLiteral("No es posible modificar los registros de una instalacion enviada");
inline const QString kExpedienteVacio = QStringLiteral("El Expediente debe tener un valor");
inline const QString kDuplicado = QStringLiteral("ERROR: El número de expediente está duplicado");
inline const QString kColumnaRepetida =
    QStringLiteral("Este número de columna ya existe en esta instalación");

inline db::Field &field(db::DataSet &dataSet, const QString &name) { return dataSet.fieldByName(name); }

// The key of the current record.
inline int currentId(db::DataSet &dataSet) { return dataSet.fieldByName(QStringLiteral("ID")).asInteger(); }

// The text of the refusal the operation raised; empty when it went through.
template <typename Operation>
QString refusal(Operation &&operation)
{
    try {
        operation();
    } catch (const platform::Error &error) {
        return error.message();
    }
    return {};
}

// What another workstation reads now.
inline QVariant stored(Session &session, const QString &sql, const QVariantMap &params = {})
{
    return db::selectValue(*session.transaction, sql, params);
}

inline int storedCount(Session &session, const QString &table, const QString &where, const QVariantMap &params = {})
{
    return stored(session, QStringLiteral("select count(*) from %1 where %2").arg(table, where), params).toInt();
}

// The stored name of a population entity (or of a municipality, whose code
// ends in 0000) of a province.
inline QString nameOf(Session &session, const QString &province, const QString &code)
{
    return stored(session,
                  QStringLiteral("select NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION "
                                 "where CODIGO_PROVINCIA = :P and CODIGO_ENTIDAD_POBLACION = :C"),
                  {{QStringLiteral("P"), province}, {QStringLiteral("C"), code}})
        .toString();
}

// The first column of every row another workstation reads now, as text.
inline QStringList storedColumn(Session &session, const QString &sql, const QVariantMap &params = {})
{
    db::Statement statement(*session.transaction);
    statement.prepare(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        statement.setParam(it.key(), it.value());
    statement.execute();
    QStringList values;
    while (statement.fetch())
        values.append(statement.value(0).toString());
    return values;
}

// The text the server gives when it refuses this statement.
inline QString serverRefusal(Session &session, const QString &sql, const QVariantMap &params = {})
{
    return refusal([&] { db::executeSql(*session.transaction, sql, params); });
}

// Ends this run of the program as it ends, and starts the next one on the
// same database and main window.
inline bool restart(DatosFixture &f, const QByteArray &passwordKey = DatosFixture::defaultKey())
{
    f.datos->DataModuleDestroy();
    f.datos.reset();
    f.datos = std::make_unique<TDatos>(
        f.settings, f.view, [](db::LoginRequest &) { return true; }, passwordKey);
    return f.datos->DataModuleCreate();
}

// The values of every column of the current record.
inline QVariantList recordValues(const db::DataSet &dataSet)
{
    QVariantList values;
    for (const auto &field : dataSet.fields()) {
        if (field->kind() == db::Field::Kind::Data)
            values.append(field->value());
    }
    return values;
}

// Begins an edit of the installation (or goes on with one) and sets a field.
inline void set(TDatos &d, const QString &field, const QVariant &value)
{
    d.DSinstalacion.edit();
    d.DSinstalacion.fieldByName(field).setValue(value);
}

// Posts the installation; false when the post-error rule abandoned it (its
// message is in the workstation's view).
inline bool post(TDatos &d)
{
    try {
        d.DSinstalacion.post();
    } catch (const platform::Abort &) {
        return false;
    }
    return true;
}

} // namespace testing
