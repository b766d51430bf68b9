// The database created from data/schema, read back from the system tables.
#include "platform/db/DatabaseError.h"
#include "platform/db/SqlText.h"
#include "platform/db/Statement.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QRegularExpression>
#include <QTest>

using db::Statement;
using testing::Session;
using testing::TestDatabase;

namespace {

// Each column as "NAME TYPE[(size)][ NOT NULL]", in table order.
const QMap<QString, QStringList> &expectedTables()
{
    // Built once, on the first call, and shared by later calls. Column lists are compared position
    // by position, so moving a column in the schema breaks a test just as renaming it does. Names
    // must match the stored ones letter for letter, and NOT NULL appears exactly where columnsOf
    // would add it.
    static const QMap<QString, QStringList> tables = {
        {"INSTALACION",
         {"ID INTEGER NOT NULL", "EXPEDIENTE VARCHAR(25) NOT NULL", "TIPO_SUMINISTRO INTEGER",
          "POTENCIA DOUBLE PRECISION", "LOCALIZA_CALLE VARCHAR(250)", "LOCALIZA_PORTAL VARCHAR(25)",
          "LOCALIZA_BIS VARCHAR(25)", "LOCALIZA_ESCALERA VARCHAR(25)", "LOCALIZA_PISO VARCHAR(25)",
          "LOCALIZA_PUERTA VARCHAR(25)", "LOCALIZA_MUNICIPIO VARCHAR(250)", "LOCALIZA_CODIGO_POSTAL VARCHAR(25)",
          "SOLICITANTE_NOMBRE VARCHAR(250)", "SOLICITANATE_NIF VARCHAR(25)", "SOLICITANTE_TELEFONO VARCHAR(25)",
          "SOLICITANTE_NOTA VARCHAR(250)", "INSTALADOR INTEGER", "ACOMETIDA_TIPO INTEGER",
          "ACOMETIDA_CABLE INTEGER", "ACOMETIDA_LONGITUD DOUBLE PRECISION", "CGP_MODELO_CAJA INTEGER",
          "CGP_INTENSIDAD_BASE INTEGER", "CGP_INTENSIDAD_FUSIBLE INTEGER", "CGP_TENSION INTEGER",
          "CGP_UBICACION INTEGER", "CGP_UBICACION_OTRO VARCHAR(250)", "CGP_NATURAL INTEGER",
          "CGP_NATURAL_OTRO VARCHAR(250)", "CGP_LOCALIZACION VARCHAR(250)", "GEOCAT_CT VARCHAR(25)",
          "GEOCAT_LINEA VARCHAR(25)", "GEOCAT_UTM_X VARCHAR(25)", "GEOCAT_UTM_Y VARCHAR(25)",
          "LINEAGENERAL_NORDEN VARCHAR(25)", "LINEAGENERAL_MATERIAL VARCHAR(25)",
          "LINEAGENERAL_LONGITUD DOUBLE PRECISION", "LINEAGENERAL_SECCION DOUBLE PRECISION",
          "LINEAGENERAL_SECCIONNEUTRO DOUBLE PRECISION", "MEDIDA_SITUACION_PORTAL INTEGER",
          "MEDIDA_CENTRALIZACION INTEGER", "MEDIDA_LOCALIZACION INTEGER", "MEDIDA_DIRECCION VARCHAR(250)",
          "GESTOR INTEGER", "FECHA TIMESTAMP", "MEDIDA_LOCALIZACION_OTRO VARCHAR(250)",
          "MEDIDA_CENTRALIZACION_OTRO VARCHAR(250)", "LOCALIZA_CODIGO_PROVINCIA VARCHAR(25)",
          "LOCALIZA_CODIGO_MUNICIPIO VARCHAR(25)", "LOCALIZA_COD_ENTIDAD_POBLAC VARCHAR(25)",
          "ENVIADO CHAR(1) NOT NULL", "LOCALIZA_TIPOBIS INTEGER", "CGP_NUMERO INTEGER"}},
        {"INSTALACION_ARMARIO",
         {"ID INTEGER NOT NULL", "INSTALACION INTEGER NOT NULL", "TIPO INTEGER", "DISPOSICION INTEGER",
          "DISPOSICION_DI INTEGER", "N_COLUMNAS INTEGER", "N_CELDAS INTEGER", "N_CIRCUITO INTEGER"}},
        {"INSTALACION_DERIVACIONES",
         {"ID INTEGER NOT NULL", "INSTALACION INTEGER NOT NULL", "TIPO_SUMINISTRO INTEGER", "ESCALERA VARCHAR(25)",
          "PLANTA VARCHAR(25)", "PUERTA VARCHAR(25)", "N_COLUMNA VARCHAR(25)", "N_CELDA VARCHAR(25)",
          "SECCION_FUERZA DOUBLE PRECISION", "SECCION_NEUTRO DOUBLE PRECISION", "SECCION_TIERRA DOUBLE PRECISION",
          "OBSERVACIONES VARCHAR(250)"}},
        {"INSTALACION_ADJUNTOS",
         {"ID INTEGER NOT NULL", "INSTALACION INTEGER", "DIRECCION VARCHAR(250)", "NOTA VARCHAR(250)"}},
        {"INSTALADOR",
         {"ID INTEGER NOT NULL", "NOMBRE VARCHAR(250)", "CIF VARCHAR(25)", "TELEFONO VARCHAR(25)",
          "MUNICIPIO VARCHAR(250)", "CODIGO_POSTAL VARCHAR(25)", "CALLE VARCHAR(250)", "CALLE_NUMERO VARCHAR(25)",
          "CARNET VARCHAR(25)", "CORREO VARCHAR(250) NOT NULL", "SMTP_SERVIDOR VARCHAR(250) NOT NULL",
          "SMTP_AUTENTIFICACION CHAR(1)", "SMTP_USUARIO VARCHAR(250)", "SMTP_CLAVE VARCHAR(250)"}},
        {"GESTORES", {"ID INTEGER NOT NULL", "NOMBRE VARCHAR(250)", "EMAIL VARCHAR(250)", "TELEFONO VARCHAR(25)"}},
        {"ACOMETIDA", {"ID INTEGER NOT NULL", "TIPO VARCHAR(25) NOT NULL", "DESCRIPCION VARCHAR(250)"}},
        {"TIPO_SUMINISTRO", {"ID INTEGER NOT NULL", "CODIGO VARCHAR(25) NOT NULL", "DESCRIPCION VARCHAR(250)"}},
        {"CABLE", {"ID INTEGER NOT NULL", "DESCRIPCION VARCHAR(250)"}},
        {"MODELO_CAJA",
         {"ID INTEGER NOT NULL", "CODIGO VARCHAR(25) NOT NULL", "DESCRIPCION VARCHAR(250)",
          "TIPO_ESQUEMA VARCHAR(25)", "INDICATIVO_EXTERIOR VARCHAR(1)", "INDICATIVO_CAJA VARCHAR(1)"}},
        {"INTESIDAD_BASE", {"ID INTEGER NOT NULL", "CODIGO VARCHAR(25) NOT NULL", "INTENSIDAD DOUBLE PRECISION"}},
        {"INTESIDAD_FUSIBLE", {"ID INTEGER NOT NULL", "CODIGO VARCHAR(25) NOT NULL", "INTENSIDAD DOUBLE PRECISION"}},
        {"TENSION_SUMINISTRO", {"ID INTEGER", "DESCRIPCION VARCHAR(250)"}},
        {"UBICACION",
         {"ID INTEGER NOT NULL", "CODIGO VARCHAR(25) NOT NULL", "DESCRIPCION VARCHAR(250)",
          "INDICATIVO_CAJA VARCHAR(1)"}},
        {"NATURAL_CAJA", {"ID INTEGER NOT NULL", "CODIGO VARCHAR(25) NOT NULL", "DESCRIPCION VARCHAR(250)"}},
        {"SITUACION_PORTAL", {"ID INTEGER NOT NULL", "CODIGO VARCHAR(25) NOT NULL", "DESCRIPCION VARCHAR(250)"}},
        {"CENTRALIZACION", {"ID INTEGER", "DESCRIPCION VARCHAR(250)"}},
        {"LOCALIZACION", {"ID INTEGER", "DESCRIPCION VARCHAR(250)"}},
        {"TIPO_BIS", {"ID INTEGER NOT NULL", "DESCRIPCION VARCHAR(250)"}},
        {"TIPO_NUM_CGPO", {"ID INTEGER", "CODIGO VARCHAR(25)", "DESCRIPCION VARCHAR(250)"}},
        {"TIPO_ARMARIO", {"ID INTEGER NOT NULL", "CODIGO VARCHAR(25) NOT NULL", "DESCRIPCION VARCHAR(250)"}},
        {"DISPOSICION_ARMARIO", {"ID INTEGER", "DESCRIPCION VARCHAR(250)"}},
        {"DISPOSICION_DI", {"ID INTEGER", "DESCRIPCION VARCHAR(250)"}},
        {"TIPO_SUMINISTRO_DERIVACION", {"ID INTEGER", "DESCRIPCION VARCHAR(250)"}},
        {"SIGDAT_PROVINCIA", {"CODIGO_PROVINCIA VARCHAR(25) NOT NULL", "NOMBRE_PROVINCIA VARCHAR(250)"}},
        {"SIGDAT_ENTIDAD_POBLACION",
         {"CODIGO_PROVINCIA VARCHAR(25)", "CODIGO_ENTIDAD_POBLACION VARCHAR(25)",
          "NOMBRE_ENTIDAD_POBLACION VARCHAR(250)"}},
        {"PARAMETROS", {"ID INTEGER", "VERSION INTEGER NOT NULL", "REVISION INTEGER NOT NULL"}},
    };
    // A reference to the one static map, so cbegin() and cend() taken from two separate calls
    // still belong to the same container.
    return tables;
}

// The order is free, since the name test sorts both sides. A generator's name cannot be worked out
// from its table's: INSTALACION_DERIVACION has no plural ending, while the table
// INSTALACION_DERIVACIONES does.
const QStringList kGenerators = {"INSTALACION",  "INSTALACION_ARMARIO", "INSTALACION_DERIVACION",
                                 "NINSTALCION_ADJUNTOS", "INSTALADOR", "NGESTOR"};

// Turns a field type code from RDB$FIELDS into the spelling that expectedTables uses. The length
// enters the text for the two character types alone: (37, 25) gives "VARCHAR(25)", while 8 gives
// "INTEGER" whatever the length. A code without a case here comes out as "TYPE" plus its number,
// so the failed comparison shows which case to add.
QString typeName(int type, int length)
{
    switch (type) {
    case 8: return QStringLiteral("INTEGER");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 35: return QStringLiteral("TIMESTAMP");
    case 37: return QStringLiteral("VARCHAR(%1)").arg(length);
    case 14: return QStringLiteral("CHAR(%1)").arg(length);
    default: return QStringLiteral("TYPE%1").arg(type);
    }
}

// Describes a table's columns in the format of expectedTables. RDB$RELATION_FIELDS holds the name
// and position, and RDB$FIELD_SOURCE leads to the RDB$FIELDS row with the type and length. NOT
// NULL may be recorded in either place, so the column's own flag is tried first, then that of its
// source, then 0. A table that does not exist gives an empty list, not an error.
QStringList columnsOf(db::Transaction &transaction, const QString &table)
{
    Statement s(transaction);
    s.prepare(QStringLiteral("select trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH, "
                             "coalesce(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) "
                             "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                             "where rf.RDB$RELATION_NAME = :T order by rf.RDB$FIELD_POSITION"));
    // System tables store unquoted names in upper case, so the table has to be passed that way, as
    // the keys of expectedTables are.
    s.setParam(QStringLiteral("T"), table);
    s.execute();
    QStringList columns;
    while (s.fetch()) {
        QString column = s.value(0).toString() + QLatin1Char(' ') + typeName(s.value(1).toInt(), s.value(2).toInt());
        // A nullable column has no flag in either table, and the coalesce turns that into 0, so a
        // plain comparison with 1 is enough.
        if (s.value(3).toInt() == 1)
            column += QStringLiteral(" NOT NULL");
        columns.append(column);
    }
    return columns;
}

// Collects the first column of the result in the order of the query; further columns are ignored.
// Names in the system tables are padded with blanks to a fixed width, so without the trimming
// neither the list comparisons nor contains() would match a plain name.
QStringList stringColumn(db::Transaction &transaction, const QString &sql)
{
    Statement s(transaction);
    s.prepare(sql);
    s.execute();
    QStringList values;
    while (s.fetch())
        values.append(s.value(0).toString().trimmed());
    return values;
}

// Meant for count(*) queries, which return one row even when nothing matches. The parameters may
// be left out when the SQL has no placeholders. QVariant::toInt() gives 0 for a value that it
// cannot convert.
int countOf(db::Transaction &t, const QString &sql, const QVariantMap &params = {})
{
    return db::selectValue(t, sql, params).toInt();
}

// Reads one installation as column name to value. ID is the primary key, so there is at most one
// row; when there is none the map stays empty, and the copy test uses that to tell whether the new
// row is there. With "select *" a column added to the table later joins the comparison by itself.
QVariantMap installationRow(db::Transaction &t, int id)
{
    Statement s(t);
    s.prepare(QStringLiteral("select * from INSTALACION where ID = :ID"));
    s.setParam(QStringLiteral("ID"), id);
    s.execute();
    QVariantMap row;
    if (s.fetch()) {
        for (int i = 0; i < s.columnCount(); ++i)
            row.insert(s.column(i).name, s.value(i));
    }
    return row;
}

} // namespace

// Qt Test runs the private slots as separate test functions. Each of them creates its own
// TestDatabase and opens its sessions on that path, so rows inserted or generator values drawn in
// one test do not count in another. The database is declared before the session because locals are
// destroyed in reverse order: the session has to go first.
class SchemaTest : public QObject {
    Q_OBJECT

private slots:
    // Compares the table names first and the columns afterwards. QCOMPARE leaves the function when
    // it fails, so by the time columnsOf runs, each key of the map is known to be a real table,
    // and an empty column list cannot come from a missing one.
    void tablesAndColumnsAreAsDescribed()
    {
        TestDatabase database;
        Session session(database.path());
        // RDB$RELATIONS also lists system tables and views. The flag leaves out the former, and
        // the null RDB$VIEW_BLR the latter, because a view stores its compiled definition there.
        const QStringList userTables =
            stringColumn(*session.transaction,
                         QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS "
                                        "where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is null order by 1"));
        QStringList expectedNames = expectedTables().keys();
        // QMap already hands out its keys in ascending order; the sort states the condition that
        // the comparison relies on, which is that both lists run in the same order.
        expectedNames.sort();
        QCOMPARE(userTables, expectedNames);
        for (auto it = expectedTables().cbegin(); it != expectedTables().cend(); ++it)
            QCOMPARE(columnsOf(*session.transaction, it.key()), it.value());
    }

    void databaseIsWin1252DialectThree()
    {
        TestDatabase database;
        Session session(database.path());
        // RDB$DATABASE has a single row, so no condition is needed. The trim takes off the blank
        // padding, which would otherwise make the text differ from the plain "WIN1252".
        QCOMPARE(db::selectValue(*session.transaction,
                                 QStringLiteral("select trim(RDB$CHARACTER_SET_NAME) from RDB$DATABASE"))
                     .toString(),
                 QStringLiteral("WIN1252"));
        QCOMPARE(db::selectValue(*session.transaction, QStringLiteral("select MON$SQL_DIALECT from MON$DATABASE")).toInt(),
                 3);
    }

    void editableTablesHaveTheirKeyOnId()
    {
        TestDatabase database;
        Session session(database.path());
        // Constraints do not name their columns themselves; the path goes through the index that
        // backs the key, whose segments carry the field names. The result is the list of tables
        // with ID in their primary key.
        const QStringList keyed = stringColumn(
            *session.transaction,
            QStringLiteral("select c.RDB$RELATION_NAME from RDB$RELATION_CONSTRAINTS c "
                           "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                           "where c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and s.RDB$FIELD_NAME = 'ID' order by 1"));
        // The table name doubles as the failure message, so the report says which table lacks the
        // key.
        for (const char *table : {"INSTALACION", "INSTALACION_ARMARIO", "INSTALACION_DERIVACIONES",
                                  "INSTALACION_ADJUNTOS", "INSTALADOR", "GESTORES"})
            QVERIFY2(keyed.contains(QLatin1String(table)), table);
    }

    // Firebird gives names of the form INTEG_n to constraints declared without one, counting
    // upwards, and NOT NULL constraints use up numbers too. If the schema leaves this constraint
    // unnamed, adding or moving another unnamed one ahead of it shifts the number, and this test
    // is where that shows.
    void expedienteIsUniqueUnderTheNameInteg39()
    {
        TestDatabase database;
        Session session(database.path());
        Statement s(*session.transaction);
        s.prepare(QStringLiteral("select trim(c.RDB$CONSTRAINT_TYPE), trim(c.RDB$RELATION_NAME), trim(s.RDB$FIELD_NAME) "
                                 "from RDB$RELATION_CONSTRAINTS c "
                                 "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                                 "where c.RDB$CONSTRAINT_NAME = 'INTEG_39'"));
        s.execute();
        QVERIFY(s.fetch());
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(s.row(), (QVariantList{"UNIQUE", "INSTALACION", "EXPEDIENTE"}));
        // A second row would mean that the constraint spans another column, and then EXPEDIENTE
        // alone would no longer be unique.
        QVERIFY(!s.fetch());
    }

    void duplicateExpedienteFailsNamingInteg39()
    {
        TestDatabase database;
        Session session(database.path());
        // ENVIADO is filled in because it is NOT NULL, and the two inserts use different IDs. That
        // leaves the repeated EXPEDIENTE as the one thing the second insert can be refused for.
        const QString insert =
            QStringLiteral("insert into INSTALACION (ID, EXPEDIENTE, ENVIADO) values (:ID, :EXPEDIENTE, 'N')");
        db::executeSql(*session.transaction, insert, {{"ID", 1}, {"EXPEDIENTE", "1234567894"}});
        // A try block instead of QVERIFY_THROWS_EXCEPTION, because the text of the exception is
        // examined too: the constraint's name has to reach the message for a caller to tell this
        // error from others.
        try {
            db::executeSql(*session.transaction, insert, {{"ID", 2}, {"EXPEDIENTE", "1234567894"}});
            QFAIL("the duplicate was accepted");
        } catch (const db::DatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("INTEG_39")), qPrintable(e.message()));
        }
        // Firebird undoes just the statement that failed, not the transaction around it. The first
        // insert is therefore still there, and the transaction can still be used for this query:
        // 1, not 0 or 2.
        QCOMPARE(countOf(*session.transaction, QStringLiteral("select count(*) from INSTALACION")), 1);
    }

    // Each insert leaves out exactly one required column, ENVIADO in the first and SMTP_SERVIDOR
    // in the second, and supplies the other required ones. A default value on either column would
    // let its insert through and fail the test.
    void requiredColumnsRefuseNull()
    {
        TestDatabase database;
        Session session(database.path());
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError,
                                 db::executeSql(*session.transaction,
                                                QStringLiteral("insert into INSTALACION (ID, EXPEDIENTE) "
                                                               "values (1, '1234567894')")));
        QVERIFY_THROWS_EXCEPTION(
            db::DatabaseError,
            db::executeSql(*session.transaction,
                           QStringLiteral("insert into INSTALADOR (ID, CORREO) values (1, 'a@b.es')")));
    }

    void generatorsExistWithTheirExactNames()
    {
        TestDatabase database;
        Session session(database.path());
        // The generators that Firebird keeps for itself carry a nonzero system flag; a null flag
        // is counted as a user's generator.
        QStringList names = stringColumn(
            *session.transaction,
            QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        names.sort();
        QStringList expected = kGenerators;
        expected.sort();
        QCOMPARE(names, expected);
    }

    // Two sessions stand for two workstations. Firebird generators work outside transactions: a
    // step is visible to other connections at once, without a commit, and a rollback does not take
    // it back. That is what makes them fit for keys drawn by several users at the same time.
    void generatorsIncreaseAndNeverReuseAValue()
    {
        TestDatabase database;
        Session first(database.path());
        Session second(database.path());
        for (const QString &generator : kGenerators) {
            const QString sql = db::sql::generatorStatement(generator, 1);
            const qint64 a = db::selectValue(*first.transaction, sql).toLongLong();
            const qint64 b = db::selectValue(*first.transaction, sql).toLongLong();
            // A value drawn and never used (an abandoned record) is gone for
            // every workstation.
            const qint64 c = db::selectValue(*second.transaction, sql).toLongLong();
            // Going back to the first session shows that it does not continue from its own last
            // value: if b were 2 and c were 3, d has to be above 3.
            const qint64 d = db::selectValue(*first.transaction, sql).toLongLong();
            // Strict comparisons rule out a repeated value; gaps are allowed. The lower bound
            // keeps 0 and negative numbers from being handed out as keys.
            QVERIFY2(a >= 1 && a < b && b < c && c < d, qPrintable(generator));
        }
    }

    void copyProcedureHasItsParameters()
    {
        TestDatabase database;
        Session session(database.path());
        Statement s(*session.transaction);
        // Parameter type 0 marks an input and 1 an output, so this order puts VIEJA ahead of
        // NUEVA. Field type 8 is the code that typeName spells INTEGER. If the procedure did not
        // exist, the list would be empty and the comparison would fail.
        s.prepare(QStringLiteral("select trim(p.RDB$PARAMETER_NAME), p.RDB$PARAMETER_TYPE, f.RDB$FIELD_TYPE "
                                 "from RDB$PROCEDURE_PARAMETERS p join RDB$FIELDS f on f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE "
                                 "where p.RDB$PROCEDURE_NAME = 'COPIAR_INSTALACION' "
                                 "order by p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NUMBER"));
        s.execute();
        QList<QVariantList> params;
        while (s.fetch())
            params.append(s.row());
        QCOMPARE(params, (QList<QVariantList>{{"VIEJA", 0, 8}, {"NUEVA", 1, 8}}));
    }

    void parametersHoldRowOne()
    {
        TestDatabase database;
        Session session(database.path());
        // ID is not declared NOT NULL in PARAMETROS, so the table's columns alone do not promise a
        // row that can be found by key. A count of exactly 1 rules out both a missing row 1 and a
        // doubled one.
        QCOMPARE(countOf(*session.transaction,
                         QStringLiteral("select count(*) from PARAMETROS where ID = 1 and VERSION is not null")),
                 1);
    }

    // Builds an installation with cabinets, a derivation and an attachment, copies it with
    // COPIAR_INSTALACION and compares the two inside the same transaction. A second session then
    // checks when the copy becomes visible to others, and a second copy checks that the generated
    // EXPEDIENTE does not repeat.
    void copyCreatesAnUnsentCopyWithItsDetailsInTheSameTransaction()
    {
        TestDatabase database;
        Session session(database.path());
        db::Transaction &t = *session.transaction;
        // ENVIADO 'S' and a FECHA in the past are deliberate: the copy must end up with 'N' and
        // today's date, so values merely carried over from the source would fail the checks below.
        db::executeSql(t, QStringLiteral(
            "insert into INSTALACION (ID, EXPEDIENTE, TIPO_SUMINISTRO, POTENCIA, LOCALIZA_CALLE, LOCALIZA_CODIGO_POSTAL, "
            "SOLICITANTE_NOMBRE, INSTALADOR, GESTOR, FECHA, LINEAGENERAL_NORDEN, LINEAGENERAL_MATERIAL, "
            "LOCALIZA_CODIGO_PROVINCIA, LOCALIZA_CODIGO_MUNICIPIO, GEOCAT_UTM_X, ENVIADO, CGP_NUMERO) values "
            "(500, '1234567894', 2, 12.5, 'CALLE MAYOR', '50001', 'COMUNIDAD DE PROPIETARIOS ÁGUILA', 1, 1, "
            "'2025-03-01', '1', 'Cobre', '50', '2970000', '675432', 'S', 1)"));
        db::executeSql(t, QStringLiteral("insert into INSTALACION_ARMARIO (ID, INSTALACION, TIPO, N_COLUMNAS, N_CELDAS, "
                                         "N_CIRCUITO) values (900, 500, 1, 1, 12, 10)"));
        // The two cabinets differ in N_COLUMNAS, which lets the join further down pair a copied
        // cabinet with one source cabinet and no other.
        db::executeSql(t, QStringLiteral("insert into INSTALACION_ARMARIO (ID, INSTALACION, TIPO, N_COLUMNAS, N_CELDAS, "
                                         "N_CIRCUITO) values (901, 500, 1, 2, 8, 8)"));
        db::executeSql(t, QStringLiteral("insert into INSTALACION_DERIVACIONES (ID, INSTALACION, ESCALERA, PLANTA, "
                                         "PUERTA, SECCION_FUERZA) values (900, 500, 'A', '1', 'IZDA', 10)"));
        // The attachment is there so that the later count of 0 means something: attachments stay
        // with the source and are not copied.
        db::executeSql(t, QStringLiteral("insert into INSTALACION_ADJUNTOS (ID, INSTALACION, DIRECCION) "
                                         "values (900, 500, '/home/ana/plano.pdf')"));
        Session other(database.path());

        // The statement is prepared once and executed twice; the second run, at the end of the
        // test, uses the value of VIEJA set here.
        Statement copy(t);
        copy.prepare(QStringLiteral("EXECUTE PROCEDURE COPIAR_INSTALACION :VIEJA"));
        copy.setParam(QStringLiteral("VIEJA"), 500);
        copy.execute();
        // EXECUTE PROCEDURE returns its output as a single row that is available right after
        // execute(), so there is no fetch().
        const int nueva = copy.value(QStringLiteral("NUEVA")).toInt();
        // A null output would convert to 0, and the first half of the condition catches it.
        QVERIFY(nueva > 0 && nueva != 500);

        const QVariantMap source = installationRow(t, 500);
        const QVariantMap copied = installationRow(t, nueva);
        QVERIFY(!copied.isEmpty()); // visible at once in the caller's transaction
        QCOMPARE(copied.value("ENVIADO").toString(), QStringLiteral("N"));
        QCOMPARE(copied.value("FECHA").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        const QString expediente = copied.value("EXPEDIENTE").toString();
        QVERIFY(expediente != source.value("EXPEDIENTE").toString());
        // The source's own number, 1234567894, has the ten-digit form that this pattern looks for;
        // a copy's must not.
        QVERIFY2(!QRegularExpression(QStringLiteral("^\\d{10}$")).match(expediente).hasMatch(),
                 qPrintable(expediente)); // never taken for a real expediente
        // Walks through the columns of the source instead of a fixed list, so a new column that
        // the procedure forgets to copy fails here under its own name as soon as the row above
        // gives it a value. The four columns skipped are those that have to differ or are checked
        // separately.
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            if (QStringList{"ID", "EXPEDIENTE", "ENVIADO", "FECHA"}.contains(it.key()))
                continue;
            QVERIFY2(copied.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        // The source was read after the procedure ran, so this would show a change made to it by
        // the copying.
        QCOMPARE(source.value("ENVIADO").toString(), QStringLiteral("S")); // the source is left alone

        const QVariantMap byNew{{"I", nueva}};
        // Joins the copied cabinets to those of installation 500 on the copied values. Cabinet
        // 1/12/10 matches its twin and 2/8/8 matches the other, giving 2; a cabinet missing or
        // altered in the copy would lower the count.
        QCOMPARE(countOf(t, QStringLiteral("select count(*) from INSTALACION_ARMARIO a join INSTALACION_ARMARIO b "
                                           "on b.INSTALACION = 500 and a.N_COLUMNAS = b.N_COLUMNAS and a.N_CELDAS = "
                                           "b.N_CELDAS and a.N_CIRCUITO = b.N_CIRCUITO and a.TIPO = b.TIPO "
                                           "where a.INSTALACION = :I"), byNew),
                 2);
        QCOMPARE(countOf(t, QStringLiteral("select count(*) from INSTALACION_DERIVACIONES where INSTALACION = :I "
                                           "and ESCALERA = 'A' and PUERTA = 'IZDA' and SECCION_FUERZA = 10"), byNew),
                 1);
        QCOMPARE(countOf(t, QStringLiteral("select count(*) from INSTALACION_ADJUNTOS where INSTALACION = :I"), byNew),
                 0);

        // Not committed by the procedure: another workstation sees it only
        // after the caller's commit.
        const QString seen = QStringLiteral("select count(*) from INSTALACION where ID = :I");
        QCOMPARE(countOf(*other.transaction, seen, byNew), 0);
        // commitRetaining() makes the work permanent but keeps the transaction's context, so t and
        // the prepared copy statement stay usable. The check after it also needs the other session
        // to read rows committed after its transaction began; one holding on to an earlier
        // snapshot would still count 0.
        t.commitRetaining();
        QCOMPARE(countOf(*other.transaction, seen, byNew), 1);

        // A second copy of the same installation keeps EXPEDIENTE unique.
        copy.execute();
        const int otra = copy.value(QStringLiteral("NUEVA")).toInt();
        QVERIFY(otra != nueva);
        // Both copies come from the same source, so the placeholder cannot be built from the
        // source's number alone: the unique constraint would refuse the second one.
        QVERIFY(installationRow(t, otra).value("EXPEDIENTE") != expediente);
    }

    // The procedure has to raise an error for an unknown ID instead of returning an empty result.
    // The count is taken again in the same transaction, where a row left half made would be
    // visible without any commit.
    void copyOfAMissingInstallationFailsAndCreatesNothing()
    {
        TestDatabase database;
        Session session(database.path());
        const QString count = QStringLiteral("select count(*) from INSTALACION");
        const int before = countOf(*session.transaction, count);
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError,
                                 db::selectValue(*session.transaction,
                                                 QStringLiteral("EXECUTE PROCEDURE COPIAR_INSTALACION 424242")));
        QCOMPARE(countOf(*session.transaction, count), before);
    }

    void deletingAnInstallationTakesItsDetailsAlong()
    {
        // Needs the demo contents, where installation 1 has cabinets.
        TestDatabase database(TestDatabase::Contents::Demo);
        Session session(database.path());
        db::Transaction &t = *session.transaction;
        const QVariantMap one{{"I", 1}};
        // Without this check the counts of 0 below could pass simply because there was nothing to
        // delete.
        QVERIFY(countOf(t, QStringLiteral("select count(*) from INSTALACION_ARMARIO where INSTALACION = :I"), one) > 0);
        // A single delete on the parent table and none on the details: the database itself has to
        // remove the dependent rows, so callers need not delete them first.
        db::executeSql(t, QStringLiteral("delete from INSTALACION where ID = :I"), one);
        QCOMPARE(countOf(t, QStringLiteral("select count(*) from INSTALACION_ARMARIO where INSTALACION = :I"), one), 0);
        QCOMPARE(countOf(t, QStringLiteral("select count(*) from INSTALACION_DERIVACIONES where INSTALACION = :I"), one),
                 0);
    }
};

// Creates a QCoreApplication, with no GUI, and runs the slots. The .moc include that follows is
// needed because the Q_OBJECT class is defined in a .cpp file, and it has to come after the class.
QTEST_GUILESS_MAIN(SchemaTest)
#include "tst_schema.moc"
