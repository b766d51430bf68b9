/*
 * Holds the program's data sets over one database connection and one transaction, with the rules
 * that run when their records are inserted, edited, posted or scrolled. The constructor declares
 * statements, fields, lookups and event handlers; DataModuleCreate() then connects and opens the
 * installations, whose afterOpen opens the details. From there control arrives through events: the
 * before-handlers throw platform::Error to refuse a step, and the after-handlers commit at once or
 * reload the location lists. ENVIADO locks an installation together with its details, and
 * CambiandoEnviado lifts that lock while markSent() runs. DataModuleDestroy() posts what is
 * pending, closes and disconnects.
 */
#include "data/UDatos.h"

#include "data/Expediente.h"
#include "data/InstallationView.h"
#include "platform/db/ConnectionFailure.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DisplayFormat.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>

#include <array>

namespace {

const QString kConexionFallida = QStringLiteral("No se ha podido realizar la conexión con la\n\rbase de datos: ");
const QString kCompruebe = QStringLiteral("Compruebe que la ruta, el usuario y la clave sean correctas");
const QString kEnUso = QStringLiteral("La base de datos está abierta en otro programa (otra ventana de VoltaneraIEE, "
                                      "isql-fb o un servidor de Firebird): ciérrelo y vuelva a intentarlo");
const QString kExpedienteInvalido = QStringLiteral("El número de expediente no es válido");
const QString kInstalacionEnviada = QStringLiteral("No es posible modificar los registros de una instalacion enviada");
const QString kExpedienteVacio = QStringLiteral("El Expediente debe tener un valor");
const QString kExpedienteDuplicado = QStringLiteral("ERROR: El número de expediente está duplicado");
const QString kSinInstalacion = QStringLiteral("Es necesario generar primero una instalación");
const QString kColumnaRepetida = QStringLiteral("Este número de columna ya existe en esta instalación");
const QString kCircuitosSobreCeldas = QStringLiteral("El número de circuitos no puede superar el de celdas");
const QString kValorInvalido = QStringLiteral("Valor inválido para el campo '%1'");
const QString kFaltaCorreo = QStringLiteral("Es necesario indicar una dirección de correo electrónico");
const QString kFaltaServidor = QStringLiteral("Es necesario indicar el servidor de correo SMTP");
const QString kFaltaAutentificacion = QStringLiteral(
    "Sí el servidor SMTP requiere autentificación es necesario introducir el usuario y la contraseña");

// Columns of each edited table, in table order: one persistent field each.
const QStringList kColumnasInstalacion = {
    "ID", "EXPEDIENTE", "TIPO_SUMINISTRO", "POTENCIA", "LOCALIZA_CALLE", "LOCALIZA_PORTAL", "LOCALIZA_BIS",
    "LOCALIZA_ESCALERA", "LOCALIZA_PISO", "LOCALIZA_PUERTA", "LOCALIZA_MUNICIPIO", "LOCALIZA_CODIGO_POSTAL",
    "SOLICITANTE_NOMBRE", "SOLICITANATE_NIF", "SOLICITANTE_TELEFONO", "SOLICITANTE_NOTA", "INSTALADOR",
    "ACOMETIDA_TIPO", "ACOMETIDA_CABLE", "ACOMETIDA_LONGITUD", "CGP_MODELO_CAJA", "CGP_INTENSIDAD_BASE",
    "CGP_INTENSIDAD_FUSIBLE", "CGP_TENSION", "CGP_UBICACION", "CGP_UBICACION_OTRO", "CGP_NATURAL",
    "CGP_NATURAL_OTRO", "CGP_LOCALIZACION", "GEOCAT_CT", "GEOCAT_LINEA", "GEOCAT_UTM_X", "GEOCAT_UTM_Y",
    "LINEAGENERAL_NORDEN", "LINEAGENERAL_MATERIAL", "LINEAGENERAL_LONGITUD", "LINEAGENERAL_SECCION",
    "LINEAGENERAL_SECCIONNEUTRO", "MEDIDA_SITUACION_PORTAL", "MEDIDA_CENTRALIZACION", "MEDIDA_LOCALIZACION",
    "MEDIDA_DIRECCION", "GESTOR", "FECHA", "MEDIDA_LOCALIZACION_OTRO", "MEDIDA_CENTRALIZACION_OTRO",
    "LOCALIZA_CODIGO_PROVINCIA", "LOCALIZA_CODIGO_MUNICIPIO", "LOCALIZA_COD_ENTIDAD_POBLAC", "ENVIADO",
    "LOCALIZA_TIPOBIS", "CGP_NUMERO"};
const QStringList kColumnasArmario = {"ID", "INSTALACION", "TIPO", "DISPOSICION", "DISPOSICION_DI",
                                      "N_COLUMNAS", "N_CELDAS", "N_CIRCUITO"};
const QStringList kColumnasDerivacion = {"ID", "INSTALACION", "TIPO_SUMINISTRO", "ESCALERA", "PLANTA", "PUERTA",
                                         "N_COLUMNA", "N_CELDA", "SECCION_FUERZA", "SECCION_NEUTRO",
                                         "SECCION_TIERRA", "OBSERVACIONES"};
const QStringList kColumnasAdjunto = {"ID", "INSTALACION", "DIRECCION", "NOTA"};
const QStringList kColumnasInstalador = {"ID", "NOMBRE", "CIF", "TELEFONO", "MUNICIPIO", "CODIGO_POSTAL",
                                         "CALLE", "CALLE_NUMERO", "CARNET", "CORREO", "SMTP_SERVIDOR",
                                         "SMTP_AUTENTIFICACION", "SMTP_USUARIO", "SMTP_CLAVE"};
const QStringList kColumnasGestor = {"ID", "NOMBRE", "EMAIL", "TELEFONO"};

// ">" followed by n "c" and ";0; ": up to n characters, upper case.
QString upTo(int n) { return QLatin1Char('>') + QString(n, QLatin1Char('c')) + QStringLiteral(";0; "); }

void addFields(db::DataSet &dataSet, const QStringList &columns)
{
    for (const QString &column : columns)
        dataSet.addField(column);
}

void setMask(db::DataSet &dataSet, const QStringList &fields, const QString &mask)
{
    for (const QString &field : fields)
        dataSet.fieldByName(field).editMask = mask;
}

void setDisplay(db::DataSet &dataSet, const QStringList &fields, const QString &format)
{
    for (const QString &field : fields)
        dataSet.fieldByName(field).displayFormat = format;
}

bool isEmptyText(const db::Field &field) { return field.asString().isEmpty(); }

// The ID of the only row of a catalogue, or nothing when it has none or
// several.
QVariant onlyId(db::DataSet &catalogue)
{
    // A closed catalogue gives the same null result as an empty one, so a new installation is
    // simply left without that default.
    if (!catalogue.active())
        return {};
    // Rows are fetched in steps; the loop ends at two, which is enough to know that the row is not
    // the only one, or when nothing more comes. A long catalogue is not read whole for this.
    while (catalogue.recordCount() < 2 && catalogue.fetchMore(2)) {
    }
    if (catalogue.recordCount() != 1)
        return {};
    // The row is asked for by its index, so the answer does not depend on which row the catalogue
    // is standing on.
    return catalogue.fieldByName(QStringLiteral("ID")).valueAt(0);
}

// Upper case of a to z only: accented letters and ñ stay as typed.
QString upperAsciiLetters(const QString &text)
{
    // Works on a copy, character by character: "peña 3b" becomes "PEñA 3B". QString::toUpper()
    // would change the ñ as well.
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

} // namespace

TDatos::TDatos(const config::MachineSettings &settings, InstallationView &view, db::LoginPrompt login,
               const QByteArray &passwordKey, QObject *parent)
    : QObject(parent), settings_(settings), view_(view), cipher_(passwordKey)
{
    setObjectName(QStringLiteral("Datos"));
    IBDB.setLoginPrompt(std::move(login));
    // The order counts: bindEvents() goes through pointers such as DSinstalacionEXPEDIENTE, which
    // declareFields() sets, and declareFields() has to add the columns before it can look them up
    // by name.
    declareStatements();
    declareFields();
    declareLookups();
    bindEvents();
    declareReports();
}

// Pending edits, the transaction and the connection are not dealt with here but in
// DataModuleDestroy(), which has to be called while the view still exists, as it may show a
// message there.
TDatos::~TDatos() = default;

// --- objects -------------------------------------------------------------------

void TDatos::declareStatements()
{
    // Each element is one line of the statement, and an empty string keeps a blank line in it. The
    // order by clauses decide the order in which the rows of the catalogues are listed.
    const auto lines = [](std::initializer_list<const char *> list) {
        QStringList result;
        for (const char *line : list)
            result.append(QString::fromUtf8(line));
        return result;
    };
    Qacometida.sql = lines({"select * from ACOMETIDA order by DESCRIPCION"});
    Qtiposum.sql = lines({"select * from TIPO_SUMINISTRO", "", "order by DESCRIPCION"});
    Qcable.sql = lines({"select ID, DESCRIPCION from CABLE", "", "order by DESCRIPCION"});
    Qtipocaja.sql = lines({"select * from MODELO_CAJA", "", "order by descripcion"});
    QintensidadBase.sql = lines({"select * from INTESIDAD_BASE", "", "order by intensidad"});
    Qintensidadfusible.sql = lines({"select * from INTESIDAD_FUSIBLE", "", "order by intensidad"});
    Qtipotension.sql = lines({"select * from TENSION_SUMINISTRO", "", "order by descripcion"});
    Qubicacion.sql = lines({"select * from UBICACION", "", "order by descripcion"});
    Qnaturaleza.sql = lines({"select * from NATURAL_CAJA", "", "order by descripcion"});
    Qsituacionportal.sql = lines({"select * from SITUACION_PORTAL", "", "order by descripcion"});
    Qcentralizacion.sql = lines({"select * from CENTRALIZACION", "", "order by descripcion"});
    Qlocalizacion.sql = lines({"select * from LOCALIZACION", "", "order by descripcion"});
    QtipoBis.sql = lines({"select ID, DESCRIPCION from TIPO_BIS", "order by descripcion"});
    Qcgp.sql = lines({"select *  from TIPO_NUM_CGPO", "order by codigo"});
    Qtipoarmario.sql = lines({"select * from TIPO_ARMARIO", "", "order by descripcion"});
    Qdisposicion.sql = lines({"select * from DISPOSICION_ARMARIO", "order by descripcion"});
    QdispocionDI.sql = lines({"select * from DISPOSICION_DI", "", "order by descripcion"});
    Qtipoderivacion.sql = lines({"select ID, DESCRIPCION from TIPO_SUMINISTRO_DERIVACION", "", "order by id"});
    Qprovincias.sql = lines({"select CODIGO_PROVINCIA, NOMBRE_PROVINCIA from SIGDAT_PROVINCIA",
                             "order by nombre_provincia"});
    // CODIGO_PROVINCIA has no master source: loadMunicipalities() sets it by hand and opens the
    // query again whenever the province of the installation may have changed.
    Qmunicipios.sql = lines({"select CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION",
                             "where codigo_provincia=:CODIGO_PROVINCIA and codigo_entidad_poblacion like '%0000'",
                             "order by NOMBRE_ENTIDAD_POBLACION"});
    // :codpobla is a LIKE pattern, not a code; loadEntities() builds it from the first three
    // characters of the municipality's code. The last condition leaves out the municipality
    // itself, which matches that pattern too.
    Qentidadespoblacion.sql = lines(
        {"select CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION",
         "where codigo_provincia=:CODIGO_PROVINCIA and codigo_entidad_poblacion like :codpobla ",
         "and  codigo_entidad_poblacion not like '%0000'", "order by NOMBRE_ENTIDAD_POBLACION"});
    Qinstalador.sql = lines({"select * from INSTALADOR", "where ID=:INSTALADOR"});
    Qinstalador.setMasterSource(&Sinstalacion);
    // Counts the other cabinets of the same installation that have the same column number. Without
    // "ID<>:ID" a stored cabinet edited in some other column would count itself and could not be
    // posted.
    Qarmcol.sql = lines({"select count(*) from INSTALACION_ARMARIO", "where INSTALACION=:INSTALACION",
                         "and N_COLUMNAS=:N_COLUMNAS", "and ID<>:ID"});
    Qarmcol.setMasterSource(&Sarmarios);

    DSinstalacion.sql = lines({"select * from INSTALACION", "", "order by id"});
    DSinstalacion.generatorName = QStringLiteral("INSTALACION");
    // Years of installations: read around the current one, not all at once.
    DSinstalacion.windowKey = QStringLiteral("ID");
    // An installation marked sent by another workstation while this one
    // edited it is not written over.
    DSinstalacion.guardColumns = {QStringLiteral("ENVIADO")};
    // The ID after N_COLUMNAS keeps cabinets with an equal or empty column number in a stable
    // order from one reading to the next. The :ID parameter bears the name of the installation's
    // column, not of the cabinet's.
    DSarmarios.sql = lines({"select * from INSTALACION_ARMARIO", "where INSTALACION=:ID", "order by N_COLUMNAS,ID"});
    DSarmarios.generatorName = QStringLiteral("INSTALACION_ARMARIO");
    DSarmarios.setMasterSource(&Sinstalacion);
    DSderivaciones.sql = lines({"select * from INSTALACION_DERIVACIONES", "where INSTALACION=:ID",
                                "order by ESCALERA, PLANTA, PUERTA, ID"});
    // Generator names do not follow the table names: this one is singular and its table plural,
    // and NINSTALCION_ADJUNTOS and NGESTOR differ as well. They name objects in the database, so
    // the spelling cannot be tidied here alone.
    DSderivaciones.generatorName = QStringLiteral("INSTALACION_DERIVACION");
    DSderivaciones.setMasterSource(&Sinstalacion);
    DSadjuntos.sql = lines({"select * from INSTALACION_ADJUNTOS", "where INSTALACION=:ID", "order by ID"});
    DSadjuntos.generatorName = QStringLiteral("NINSTALCION_ADJUNTOS");
    DSadjuntos.setMasterSource(&Sinstalacion);
    DSinstalador.sql = lines({"select * from INSTALADOR", "", "order by nombre"});
    DSinstalador.generatorName = QStringLiteral("INSTALADOR");
    DSgestores.sql = lines({"select * from GESTORES", "order by Nombre"});
    DSgestores.generatorName = QStringLiteral("NGESTOR");
}

void TDatos::declareFields()
{
    // These come first because the rest of the method finds the fields by name to give them masks,
    // formats and rules. A column used further down has to be in one of these lists.
    addFields(DSinstalacion, kColumnasInstalacion);
    addFields(DSarmarios, kColumnasArmario);
    addFields(DSderivaciones, kColumnasDerivacion);
    addFields(DSadjuntos, kColumnasAdjunto);
    addFields(DSinstalador, kColumnasInstalador);
    addFields(DSgestores, kColumnasGestor);
    Qentidadespoblacion.addField(QStringLiteral("CODIGO_ENTIDAD_POBLACION"), QStringLiteral("IBStringField1"));
    Qentidadespoblacion.addField(QStringLiteral("NOMBRE_ENTIDAD_POBLACION"), QStringLiteral("IBStringField2"));
    // Firebird calls the column of a count(*) without an alias COUNT; giving it an alias in the
    // statement would mean changing this name and the one read in DSarmariosBeforePost().
    Qarmcol.addField(QStringLiteral("COUNT")).required = true;

    // ENVIADO can be required because DSinstalacionNewRecord() fills it with "N"; the user never
    // has to type it. EXPEDIENTE has a message of its own in DSinstalacionBeforePost().
    for (const char *required : {"ID", "EXPEDIENTE", "ENVIADO"})
        DSinstalacion.fieldByName(QLatin1String(required)).required = true;
    DSinstalacion.fieldByName(QStringLiteral("EXPEDIENTE")).editMask = QStringLiteral("0000000000;0;_");
    setDisplay(DSinstalacion, {"POTENCIA", "ACOMETIDA_LONGITUD", "LINEAGENERAL_LONGITUD", "LINEAGENERAL_SECCION",
                               "LINEAGENERAL_SECCIONNEUTRO"},
               QStringLiteral("#,##0.00"));
    DSinstalacion.fieldByName(QStringLiteral("FECHA")).displayFormat = QStringLiteral("dd/mm/yyyy");
    DSinstalacion.fieldByName(QStringLiteral("LINEAGENERAL_NORDEN")).alignment = Qt::AlignRight;
    // The numbers given to upTo() limit what can be typed, so that upTo(40) allows 40 characters.
    // Changing the width of a column in the database calls for a change here as well.
    setMask(DSinstalacion, {"LOCALIZA_CALLE"}, upTo(40));
    setMask(DSinstalacion, {"LOCALIZA_PORTAL", "LOCALIZA_BIS", "LOCALIZA_ESCALERA", "LOCALIZA_PISO", "LOCALIZA_PUERTA"},
            upTo(6));
    setMask(DSinstalacion, {"LOCALIZA_CODIGO_POSTAL"}, QStringLiteral("00000"));
    setMask(DSinstalacion, {"SOLICITANTE_NOMBRE"}, upTo(50));
    setMask(DSinstalacion, {"SOLICITANATE_NIF", "SOLICITANTE_TELEFONO"}, upTo(13));
    setMask(DSinstalacion, {"SOLICITANTE_NOTA"}, upTo(115));
    setMask(DSinstalacion, {"CGP_UBICACION_OTRO", "CGP_NATURAL_OTRO"}, upTo(30));
    setMask(DSinstalacion, {"CGP_LOCALIZACION"}, upTo(60));
    setMask(DSinstalacion, {"GEOCAT_CT"}, QStringLiteral("!999999999;1; "));
    setMask(DSinstalacion, {"GEOCAT_LINEA"}, QStringLiteral("!00;1; "));
    setMask(DSinstalacion, {"GEOCAT_UTM_X"}, QStringLiteral("!000000;1; "));
    setMask(DSinstalacion, {"GEOCAT_UTM_Y"}, QStringLiteral("!0000000;1; "));
    setMask(DSinstalacion, {"MEDIDA_LOCALIZACION_OTRO", "MEDIDA_CENTRALIZACION_OTRO"}, upTo(32));
    setMask(DSinstalacion, {"MEDIDA_DIRECCION"}, upTo(81));
    setMask(DSinstalacion, {"LOCALIZA_CODIGO_PROVINCIA"}, QStringLiteral("00;0; "));
    setMask(DSinstalacion, {"LOCALIZA_CODIGO_MUNICIPIO", "LOCALIZA_COD_ENTIDAD_POBLAC"},
            QStringLiteral("9999999999;0; "));

    DSinstalador.fieldByName(QStringLiteral("ID")).required = true;
    setMask(DSinstalador, {"NOMBRE", "CALLE"}, upTo(40));
    setMask(DSinstalador, {"CIF"}, upTo(9));
    setMask(DSinstalador, {"TELEFONO"}, upTo(15));
    setMask(DSinstalador, {"MUNICIPIO"}, upTo(25));
    setMask(DSinstalador, {"CODIGO_POSTAL"}, QStringLiteral("00000"));
    setMask(DSinstalador, {"CALLE_NUMERO"}, upTo(5));
    setMask(DSinstalador, {"CARNET"}, upTo(12));
    DSinstalador.fieldByName(QStringLiteral("CORREO")).required = true;
    DSinstalador.fieldByName(QStringLiteral("SMTP_SERVIDOR")).required = true;
    // The SMTP password is clear inside the program and encrypted at rest.
    // It is encrypted when typed: a password the user leaves alone keeps the
    // form it was read in (sealed under any key, or in clear by an earlier
    // version) and is not written again, so saving an installer needs no
    // key, and a value already sealed is never sealed again.
    db::Field &clave = DSinstalador.fieldByName(QStringLiteral("SMTP_CLAVE"));
    // Sealed text reaches this point when decrypt() could not open it on reading, and it goes back
    // as it came. Newly typed text is encrypted, and encrypt() throws without a key, so a new
    // password cannot be saved in clear on a workstation that has none.
    clave.toDatabase = [this](const QVariant &clear) {
        if (clear.isNull() || SmtpPasswordCipher::isSealed(clear.toString()))
            return clear;
        return QVariant(cipher_.encrypt(clear.toString()));
    };
    // decrypt() does not throw for a value it cannot open, so an installer whose password was
    // sealed elsewhere can still be read and edited. The field then holds the sealed text, which
    // smtpLoginPassword() refuses later.
    clave.fromDatabase = [this](const QVariant &stored) {
        return stored.isNull() ? stored : QVariant(cipher_.decrypt(stored.toString()));
    };

    // The casts give the list one element type; pointers to two different data set classes would
    // not let the compiler deduce it.
    for (db::DataSet *detail : {static_cast<db::DataSet *>(&DSarmarios), static_cast<db::DataSet *>(&DSderivaciones)}) {
        detail->fieldByName(QStringLiteral("ID")).required = true;
        detail->fieldByName(QStringLiteral("INSTALACION")).required = true;
    }
    setMask(DSderivaciones, {"ESCALERA", "PLANTA", "PUERTA", "N_COLUMNA", "N_CELDA"}, upTo(6));
    setDisplay(DSderivaciones, {"SECCION_FUERZA", "SECCION_NEUTRO", "SECCION_TIERRA"}, QStringLiteral("0.0"));
    setMask(DSderivaciones, {"OBSERVACIONES"}, upTo(150));

    DSgestores.fieldByName(QStringLiteral("ID")).required = true;
    setMask(DSgestores, {"NOMBRE"}, upTo(48));
    setMask(DSgestores, {"TELEFONO"}, upTo(15));

    DSadjuntos.fieldByName(QStringLiteral("ID")).required = true;
    setMask(DSadjuntos, {"NOTA"}, upTo(78));

    // The handlers below use these pointers without a null check. They point at fields the data
    // sets hold, so they are taken after the fields were added, and those fields must stay in
    // place as long as the module lives.
    DSinstalacionEXPEDIENTE = &DSinstalacion.fieldByName(QStringLiteral("EXPEDIENTE"));
    DSinstalacionENVIADO = &DSinstalacion.fieldByName(QStringLiteral("ENVIADO"));
    DSinstalacionINSTALADOR = &DSinstalacion.fieldByName(QStringLiteral("INSTALADOR"));
    DSinstalacionLOCALIZA_CODIGO_PROVINCIA = &DSinstalacion.fieldByName(QStringLiteral("LOCALIZA_CODIGO_PROVINCIA"));
    DSinstalacionLOCALIZA_CODIGO_MUNICIPIO = &DSinstalacion.fieldByName(QStringLiteral("LOCALIZA_CODIGO_MUNICIPIO"));
    DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC = &DSinstalacion.fieldByName(QStringLiteral("LOCALIZA_COD_ENTIDAD_POBLAC"));
    DSarmariosN_CELDAS = &DSarmarios.fieldByName(QStringLiteral("N_CELDAS"));
    DSarmariosN_CIRCUITO = &DSarmarios.fieldByName(QStringLiteral("N_CIRCUITO"));
}

void TDatos::declareLookups()
{
    // One lookup field: the value of the record's key column is sought in catalogueKey, and the
    // result column of the row found is shown. With INSTALADOR 3, Ninstalador shows the NOMBRE and
    // Correoinstalador the CORREO of the DSinstalador row whose ID is 3.
    struct Lookup {
        const char *name;
        const char *key;
        db::DataSet *catalogue;
        const char *catalogueKey;
        const char *result;
        int size;
    };
    // In this order the catalogues open with the installations.
    const std::initializer_list<Lookup> instalacion = {
        {"Ntipoacometida", "ACOMETIDA_TIPO", &Qacometida, "ID", "DESCRIPCION", 250},
        {"Ntiposuministro", "TIPO_SUMINISTRO", &Qtiposum, "ID", "DESCRIPCION", 250},
        {"Ninstalador", "INSTALADOR", &DSinstalador, "ID", "NOMBRE", 250},
        {"Correoinstalador", "INSTALADOR", &DSinstalador, "ID", "CORREO", 250},
        {"Ncable", "ACOMETIDA_CABLE", &Qcable, "ID", "DESCRIPCION", 250},
        {"Ntipocaja", "CGP_MODELO_CAJA", &Qtipocaja, "ID", "DESCRIPCION", 250},
        {"Intensidadbase", "CGP_INTENSIDAD_BASE", &QintensidadBase, "ID", "INTENSIDAD", 0},
        {"IntensidadFusible", "CGP_INTENSIDAD_FUSIBLE", &Qintensidadfusible, "ID", "INTENSIDAD", 0},
        {"Ntipotension", "CGP_TENSION", &Qtipotension, "ID", "DESCRIPCION", 250},
        {"Nubicacion", "CGP_UBICACION", &Qubicacion, "ID", "DESCRIPCION", 250},
        {"Nnaturaleza", "CGP_NATURAL", &Qnaturaleza, "ID", "DESCRIPCION", 250},
        {"Nsituacionportal", "MEDIDA_SITUACION_PORTAL", &Qsituacionportal, "ID", "DESCRIPCION", 250},
        {"Ncentralizacion", "MEDIDA_CENTRALIZACION", &Qcentralizacion, "ID", "DESCRIPCION", 250},
        {"NLocalizacion", "MEDIDA_LOCALIZACION", &Qlocalizacion, "ID", "DESCRIPCION", 250},
        {"Ngestor", "GESTOR", &DSgestores, "ID", "NOMBRE", 250},
        {"correogestor", "GESTOR", &DSgestores, "ID", "EMAIL", 250},
        {"Nprovincia", "LOCALIZA_CODIGO_PROVINCIA", &Qprovincias, "CODIGO_PROVINCIA", "NOMBRE_PROVINCIA", 250},
        {"Nmunicipio", "LOCALIZA_CODIGO_MUNICIPIO", &Qmunicipios, "CODIGO_ENTIDAD_POBLACION",
         "NOMBRE_ENTIDAD_POBLACION", 250},
        {"Nentidadpoblacion", "LOCALIZA_COD_ENTIDAD_POBLAC", &Qentidadespoblacion, "CODIGO_ENTIDAD_POBLACION",
         "NOMBRE_ENTIDAD_POBLACION", 250},
        {"Ntipobis", "LOCALIZA_TIPOBIS", &QtipoBis, "ID", "DESCRIPCION", 250},
        {"CodCGP", "CGP_NUMERO", &Qcgp, "ID", "CODIGO", 25},
        {"Ncgp", "CGP_NUMERO", &Qcgp, "ID", "DESCRIPCION", 250},
    };
    // The object name joins the data set's name and the lookup's, which keeps apart the two fields
    // called Ntiposuministro, one in the installations and one in the derivations. The catalogue
    // is passed by reference, so it has to outlive the data set that looks into it.
    const auto add = [](db::DataSet &dataSet, const std::initializer_list<Lookup> &lookups) {
        for (const Lookup &l : lookups)
            dataSet.addLookupField(dataSet.objectName() + QLatin1String(l.name), QLatin1String(l.name),
                                   QLatin1String(l.key), *l.catalogue, QLatin1String(l.catalogueKey),
                                   QLatin1String(l.result), l.size);
    };
    add(DSinstalacion, instalacion);
    add(DSarmarios, {{"Ntipo", "TIPO", &Qtipoarmario, "ID", "DESCRIPCION", 250},
                     {"Ndiposicion", "DISPOSICION", &Qdisposicion, "ID", "DESCRIPCION", 250},
                     {"NdisposicionDI", "DISPOSICION_DI", &QdispocionDI, "ID", "DESCRIPCION", 250}});
    add(DSderivaciones, {{"Ntiposuministro", "TIPO_SUMINISTRO", &Qtipoderivacion, "ID", "DESCRIPCION", 250}});
}

void TDatos::bindEvents()
{
    using namespace std::placeholders;
    // Each handler is bound to this module, so the data sets must not fire events once the module
    // is gone. Several handlers serve more than one data set; they take the data set as an
    // argument for that reason.
    DSinstalacion.beforeInsert = std::bind(&TDatos::DSinstalacionBeforeInsert, this, _1);
    DSinstalacion.onNewRecord = std::bind(&TDatos::DSinstalacionNewRecord, this, _1);
    DSinstalacion.afterInsert = std::bind(&TDatos::DSinstalacionAfterInsert, this, _1);
    DSinstalacion.beforeEdit = std::bind(&TDatos::DSinstalacionBeforeEdit, this, _1);
    DSinstalacion.beforePost = std::bind(&TDatos::DSinstalacionBeforePost, this, _1);
    DSinstalacion.onPostError = std::bind(&TDatos::DSinstalacionPostError, this, _1, _2, _3);
    DSinstalacion.afterPost = std::bind(&TDatos::DSinstalacionAfterPost, this, _1);
    DSinstalacion.afterOpen = std::bind(&TDatos::DSinstalacionAfterOpen, this, _1);
    DSinstalacion.afterScroll = std::bind(&TDatos::DSinstalacionAfterScroll, this, _1);
    DSinstalacion.afterCancel = std::bind(&TDatos::DSinstalacionAfterCancel, this, _1);
    DSinstalacionEXPEDIENTE->onValidate = std::bind(&TDatos::DSinstalacionEXPEDIENTEValidate, this, _1);
    DSinstalacionLOCALIZA_CODIGO_PROVINCIA->onChange =
        std::bind(&TDatos::DSinstalacionLOCALIZA_CODIGO_PROVINCIAChange, this, _1);
    DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->onChange =
        std::bind(&TDatos::DSinstalacionLOCALIZA_CODIGO_MUNICIPIOChange, this, _1);
    Qprovincias.afterOpen = std::bind(&TDatos::QprovinciasAfterOpen, this, _1);

    DSarmarios.beforeInsert = std::bind(&TDatos::DSarmariosBeforeInsert, this, _1);
    DSarmarios.onNewRecord = std::bind(&TDatos::DSarmariosNewRecord, this, _1);
    DSarmarios.afterInsert = std::bind(&TDatos::DSarmariosAfterInsert, this, _1);
    // Cabinets and derivations share the installation's own lock handler, which compares its
    // argument with DSinstalacion to know whose edit is starting.
    DSarmarios.beforeEdit = std::bind(&TDatos::DSinstalacionBeforeEdit, this, _1);
    DSarmarios.beforePost = std::bind(&TDatos::DSarmariosBeforePost, this, _1);
    DSarmarios.afterPost = std::bind(&TDatos::commitAtOnce, this, _1);
    DSarmariosN_CIRCUITO->onChange = std::bind(&TDatos::DSarmariosN_CIRCUITOChange, this, _1);

    // Derivations, and attachments further down, reuse the cabinet rule as it stands: there must
    // be an installation, it must not be marked sent, and its pending edit is posted before the
    // detail row is created.
    DSderivaciones.beforeInsert = std::bind(&TDatos::DSarmariosBeforeInsert, this, _1);
    DSderivaciones.onNewRecord = std::bind(&TDatos::DSderivacionesNewRecord, this, _1);
    DSderivaciones.afterInsert = std::bind(&TDatos::DSderivacionesAfterInsert, this, _1);
    DSderivaciones.beforeEdit = std::bind(&TDatos::DSinstalacionBeforeEdit, this, _1);
    DSderivaciones.afterPost = std::bind(&TDatos::commitAtOnce, this, _1);
    // The list mixes text and number columns; storeCapitalisedText() asks the field which it is.
    // TIPO_SUMINISTRO is left out, since it holds the ID of a catalogue row and not typed text.
    for (const char *field : {"ESCALERA", "PLANTA", "PUERTA", "N_COLUMNA", "N_CELDA", "SECCION_FUERZA",
                              "SECCION_NEUTRO", "SECCION_TIERRA", "OBSERVACIONES"})
        DSderivaciones.fieldByName(QLatin1String(field)).onSetText =
            std::bind(&TDatos::storeCapitalisedText, this, _1, _2);

    DSadjuntos.beforeInsert = std::bind(&TDatos::DSarmariosBeforeInsert, this, _1);
    DSadjuntos.onNewRecord = std::bind(&TDatos::DSadjuntosNewRecord, this, _1);
    DSadjuntos.beforeEdit = std::bind(&TDatos::DSadjuntosBeforeEdit, this, _1);
    DSadjuntos.afterPost = std::bind(&TDatos::commitAtOnce, this, _1);

    DSinstalador.beforePost = std::bind(&TDatos::DSinstaladorBeforePost, this, _1);
    DSinstalador.afterPost = std::bind(&TDatos::commitAtOnce, this, _1);
    DSgestores.afterPost = std::bind(&TDatos::commitAtOnce, this, _1);

    // A deletion is committed at once in all six edited data sets, just as a post is, so neither
    // waits for the end of the run.
    for (db::DataSet *dataSet : {static_cast<db::DataSet *>(&DSinstalacion), static_cast<db::DataSet *>(&DSarmarios),
                                 static_cast<db::DataSet *>(&DSderivaciones), static_cast<db::DataSet *>(&DSadjuntos),
                                 static_cast<db::DataSet *>(&DSinstalador), static_cast<db::DataSet *>(&DSgestores)})
        dataSet->afterDelete = std::bind(&TDatos::commitAtOnce, this, _1);
}

// --- start and end -----------------------------------------------------------------

bool TDatos::DataModuleCreate()
{
    // Starts from a closed connection, so that the method can run again after a failed attempt.
    // The transaction ends before its database is disconnected, and the parameters are cleared
    // because the lines below append to them: a second run would otherwise hold two user names.
    if (IBTrans.active())
        IBTrans.commit();
    IBDB.disconnect();
    IBDB.databaseName.clear();
    IBDB.params.clear();
    // Text travels over the connection in this character set, whatever set the columns are stored
    // in; Firebird converts between the two.
    IBDB.params.append(QStringLiteral("lc_ctype=WIN1252"));
    IBDB.databaseName = settings_.Basededatos;
    IBDB.params.append(QStringLiteral("user_name=") + settings_.Usuario);
    IBDB.sqlDialect = 3;
    // Only the user name is taken from the settings here. The password is left to the login prompt
    // that the constructor handed to IBDB.
    IBDB.loginPrompt = true;
    try {
        // An empty path is thrown as a DatabaseError so that it takes the same way out as a
        // connection that fails: the handler below builds the message and the method returns
        // false.
        if (settings_.Basededatos.isEmpty())
            throw db::DatabaseError(QStringLiteral("No hay base de datos configurada"));
        IBDB.connect();
    } catch (const db::LocalEngineError &error) {
        // This error brings its own explanation, which replaces the advice about path, user and
        // password.
        return connectionFailed(error.message());
    } catch (const db::DatabaseError &error) {
        // A file open elsewhere is no wrong path, user or password.
        if (error.isDatabaseInUse())
            return connectionFailed(kEnUso);
        // The sentence, then why, so that the user knows what to fix.
        const QString reason = db::connectionFailureReason(error, IBDB.databaseName,
                                                           IBDB.param(QStringLiteral("user_name")));
        // The advice stands alone when no reason could be worked out; otherwise a blank line
        // separates the two.
        return connectionFailed(reason.isEmpty() ? kCompruebe : kCompruebe + QStringLiteral("\n\r\n\r") + reason);
    } catch (const platform::Error &) {
        return connectionFailed(kCompruebe);
    }
    // The transaction has to be running before the first query. Opening DSinstalacion opens the
    // three details through its afterOpen, and since the statement orders by id, last() leaves the
    // user on the installation with the highest ID.
    IBTrans.start();
    DSinstalacion.open();
    DSinstalacion.last();
    return true;
}

// Returns false whatever happened, so that each handler in DataModuleCreate() can show its message
// and leave with the method's result in one statement.
bool TDatos::connectionFailed(const QString &advice)
{
    view_.showMessage(kConexionFallida + settings_.Basededatos + QLatin1Char('.') + QStringLiteral("\n\r") + advice);
    return false;
}

namespace {

// The data sets whose pending edits the end of the run posts, in that order.
std::array<db::DataSet *, 3> postedAtClose(TDatos &datos)
{
    // postPendingAtClose() and discardPending() both walk this list, so what one would post is
    // exactly what the other cancels. Attachments, installers and managers are not in it.
    return {&datos.DSarmarios, &datos.DSderivaciones, &datos.DSinstalacion};
}

} // namespace

void TDatos::postPendingAtClose()
{
    // A post can be refused by the before-post rules, for example when the expediente is empty.
    // The exception then leaves the loop, and the data sets further on in the list stay unposted;
    // the caller decides what follows.
    for (db::DataSet *dataSet : postedAtClose(*this)) {
        if (dataSet->editing())
            dataSet->post();
    }
}

void TDatos::discardPending()
{
    for (db::DataSet *dataSet : postedAtClose(*this))
        dataSet->cancel();
}

void TDatos::DataModuleDestroy()
{
    // A refused post does not keep the program open: the reason is shown, and closing goes on
    // below with the record left out.
    try {
        postPendingAtClose();
    } catch (const platform::Error &error) {
        view_.showError(error.message());
    } catch (const platform::Abort &) {
        // Its message has been shown by the post-error rule.
    }
    // Without a connection there is no transaction to commit and nothing to disconnect.
    if (!IBDB.connected())
        return;
    // Each step is tried even when an earlier one failed (a lost server):
    // the program ends all the same, after showing the first failure.
    QString failure;
    // A lost connection is passed over in silence, since the later steps would only repeat it. Its
    // handler has to stand before the one for platform::Error, or a ConnectionLostError that
    // derives from it would be reported there.
    const auto attempt = [&failure](const std::function<void()> &step) {
        try {
            step();
        } catch (const db::ConnectionLostError &) {
        } catch (const platform::Error &error) {
            if (failure.isEmpty())
                failure = error.message();
        }
    };
    // The data sets are found as children of this QObject, so one added to the module later is
    // closed here without being listed, provided it has the module as an ancestor.
    for (db::DataSet *dataSet : findChildren<db::DataSet *>())
        attempt([dataSet] { dataSet->close(); });
    // The commit stands between closing the data sets and disconnecting: it needs the connection,
    // and work left uncommitted would be lost with it.
    attempt([this] {
        if (IBTrans.active())
            IBTrans.commit();
    });
    attempt([this] { IBDB.disconnect(); });
    if (!failure.isEmpty())
        view_.showError(failure);
}

// Unlike DataModuleDestroy(), this lets errors through: a refused post reaches the caller and the
// final commit is not run. Data sets posted before it have already been committed by their own
// afterPost.
void TDatos::GrabarPendientes()
{
    // Details go before the installation they belong to. That is possible because
    // DSarmariosBeforeInsert() has posted a new installation before any detail row could be added
    // to it.
    for (db::DataSet *dataSet : {static_cast<db::DataSet *>(&DSderivaciones), static_cast<db::DataSet *>(&DSarmarios),
                                 static_cast<db::DataSet *>(&DSinstalacion)}) {
        if (dataSet->editing())
            dataSet->post();
    }
    IBTrans.commitRetaining();
}

// --- installation rules ----------------------------------------------------------------

void TDatos::DSinstalacionBeforeInsert(db::DataSet &)
{
    // Read here because the fields still belong to the record the user was on; by onNewRecord they
    // are those of the blank one. Zero stands for no installer.
    UltimoInstalador = DSinstalacionINSTALADOR->isNull() ? 0 : DSinstalacionINSTALADOR->asInteger();
}

void TDatos::DSinstalacionNewRecord(db::DataSet &)
{
    // The only installer in the catalogue wins; with several, the one of the record the user came
    // from is repeated. With two installers and a previous record that had 7, the new one starts
    // with 7. With neither, the column stays empty.
    const QVariant installer = onlyId(DSinstalador);
    if (!installer.isNull())
        DSinstalacionINSTALADOR->setValue(installer);
    else if (UltimoInstalador > 0)
        DSinstalacionINSTALADOR->setValue(UltimoInstalador);
    // The time is set to midnight, so that installations made on the same day hold equal values.
    DSinstalacion.fieldByName(QStringLiteral("FECHA")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // DSinstalacionAfterScroll() and the edit lock look for "S" alone, so "N" makes the new record
    // editable.
    DSinstalacionENVIADO->setValue(QStringLiteral("N"));
    DSinstalacion.fieldByName(QStringLiteral("LINEAGENERAL_NORDEN")).setValue(QStringLiteral("1"));
    DSinstalacion.fieldByName(QStringLiteral("LINEAGENERAL_MATERIAL")).setValue(QStringLiteral("Cobre"));
    // There is no fallback to the previous record for the manager: with none or several in the
    // catalogue, GESTOR is left for the user to choose.
    const QVariant manager = onlyId(DSgestores);
    if (!manager.isNull())
        DSinstalacion.fieldByName(QStringLiteral("GESTOR")).setValue(manager);
}

void TDatos::DSinstalacionAfterInsert(db::DataSet &) { view_.focusExpediente(); }

void TDatos::DSinstalacionAfterScroll(db::DataSet &)
{
    // The box and both lists describe the current record, so all three are refreshed at each move.
    // The entity list needs the province as well as the municipality, because codes repeat between
    // provinces.
    view_.showSent(DSinstalacionENVIADO->asString() == QLatin1String("S"));
    loadMunicipalities(DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString());
    loadEntities(DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->asString());
}

// A cancelled edit puts the stored codes and ENVIADO back without a move: the
// sent box and the location lists follow them as after one, or the lookups
// name places of the province chosen and abandoned. (A cancelled insert runs
// the after-scroll rule itself; the lists are then read twice, which is cheap.)
void TDatos::DSinstalacionAfterCancel(db::DataSet &dataSet) { DSinstalacionAfterScroll(dataSet); }

void TDatos::DSinstalacionBeforeEdit(db::DataSet &dataSet)
{
    // markSent() has to be able to edit a sent installation, if only to take the mark off again;
    // its flag lets that edit through.
    if (CambiandoEnviado)
        return;
    // The lock judges the installation as stored now: another workstation
    // may have marked it sent. Its own edit has just read it again; the edit
    // of a cabinet or derivation reads it here.
    if (&dataSet != &DSinstalacion && !DSinstalacion.editing())
        DSinstalacion.readCurrentAgain();
    // After the reading above, this is the stored mark and not what the screen happened to show.
    const bool sent = DSinstalacionENVIADO->asString() == QLatin1String("S");
    // The box is corrected before the exception is thrown, so that a user whose box was still
    // clear sees the mark that explains the refusal.
    if (sent != view_.sentChecked())
        view_.showSent(sent);
    if (sent)
        throw platform::Error(kInstalacionEnviada);
}


void TDatos::markSent(bool sent)
{
    // Raised before edit(), because edit() is what runs the lock in DSinstalacionBeforeEdit().
    CambiandoEnviado = true;
    // The flag comes down even when edit() or post() throws. Left up, it would switch off the sent
    // lock for all later edits of installations, cabinets and derivations.
    const auto done = qScopeGuard([this] { CambiandoEnviado = false; });
    // An edit already under way is used as it is, so its other changes are posted together with
    // the mark.
    if (!DSinstalacion.editing())
        DSinstalacion.edit();
    DSinstalacionENVIADO->setValue(sent ? QStringLiteral("S") : QStringLiteral("N"));
    // The post runs the usual rules, so an installation without an expediente cannot be marked,
    // and afterPost commits the mark at once.
    DSinstalacion.post();
}

void TDatos::chooseInstaller(const std::optional<QVariant> &chosen)
{
    // The string is the installation's column that receives the ID, not the name of the
    // catalogue's table, which happens to be the same here.
    takeFromCatalogue(DSinstalador, QStringLiteral("INSTALADOR"), chosen);
}

void TDatos::chooseManager(const std::optional<QVariant> &chosen)
{
    takeFromCatalogue(DSgestores, QStringLiteral("GESTOR"), chosen);
}

void TDatos::takeFromCatalogue(db::EditableDataSet &catalogue, const QString &column,
                               const std::optional<QVariant> &chosen)
{
    // An empty optional leaves the installation alone, while one that holds a value writes it,
    // even if that value is a null QVariant. The catalogue is read again in both cases.
    if (chosen) {
        // edit() passes through the sent lock, so choosing for a sent installation throws here,
        // before the column is touched.
        if (!DSinstalacion.editing())
            DSinstalacion.edit();
        DSinstalacion.fieldByName(column).setValue(*chosen);
    }
    // Closing and opening reads the table again, so that the lookups on it, such as Ninstalador or
    // Ngestor, can show rows added or changed meanwhile.
    catalogue.close();
    catalogue.open();
}

void TDatos::DSinstalacionEXPEDIENTEValidate(db::Field &field)
{
    // Clearing the box is left to the missing-expediente rule at post.
    if (field.isNull())
        return;
    if (!expedienteValido(field.asString()))
        throw platform::Error(kExpedienteInvalido);
}

void TDatos::DSinstalacionBeforePost(db::DataSet &)
{
    // This is where an expediente that was cleared, or never typed, is stopped;
    // DSinstalacionEXPEDIENTEValidate() lets null through. The exception comes before anything is
    // sent to the database.
    if (isEmptyText(*DSinstalacionEXPEDIENTE))
        throw platform::Error(kExpedienteVacio);
}

void TDatos::DSinstalacionPostError(db::DataSet &, const platform::Error &error, db::PostErrorAction &action)
{
    // Not the record's fault: whoever handles the lost connection is told.
    if (dynamic_cast<const db::ConnectionLostError *>(&error))
        return;
    // INTEG_ and a number is how Firebird names a constraint declared without a name, and the
    // number depends on the order of creation. The test is therefore tied to this database's
    // schema: naming or recreating the constraint means changing this text.
    if (error.message().contains(QLatin1String("INTEG_39")))
        view_.showMessage(kExpedienteDuplicado);
    else
        view_.showMessage(QStringLiteral("ERROR: ") + error.message());
    // The user has just read the message, so the post ends in an abort and not in a second report
    // of the same error. DataModuleDestroy() catches platform::Abort silently for the same reason.
    action = db::PostErrorAction::Abort;
}

void TDatos::DSinstalacionAfterPost(db::DataSet &dataSet) { commitAtOnce(dataSet); }

// commitRetaining makes the change permanent but keeps the transaction going, so the open data
// sets need not be opened again. Posts and deletions in all the edited data sets end up here.
void TDatos::commitAtOnce(db::DataSet &) { IBTrans.commitRetaining(); }

void TDatos::reopenDetail(db::DataSet &detail)
{
    // A pending edit is posted first, since closing would not save it; if the post is refused, the
    // exception leaves the detail open with the edit intact.
    if (detail.editing())
        detail.post();
    // Reading again also puts the rows back in the order of the statement, for instance after a
    // cabinet's column number was changed.
    detail.close();
    detail.open();
}

void TDatos::DSinstalacionAfterOpen(db::DataSet &)
{
    // The details come after the installations because their statements take the ID of the current
    // one as a parameter.
    DSarmarios.open();
    DSderivaciones.open();
    DSadjuntos.open();
}

// --- location cascade ---------------------------------------------------------------------

void TDatos::QprovinciasAfterOpen(db::DataSet &) { Qprovincias.last(); }

void TDatos::loadMunicipalities(const QString &province)
{
    // A new parameter value only counts for the next opening, so the query is closed, given its
    // province and opened again.
    Qmunicipios.close();
    Qmunicipios.setParam(QStringLiteral("CODIGO_PROVINCIA"), province);
    Qmunicipios.open();
}

void TDatos::loadEntities(const QString &province, const QString &municipality)
{
    Qentidadespoblacion.close();
    Qentidadespoblacion.setParam(QStringLiteral("CODIGO_PROVINCIA"), province);
    // A municipality "0790000" gives "079%", which finds its entities by their shared first three
    // characters. An empty municipality gives "%" alone, which puts no limit on the code and lists
    // the entities of the whole province.
    Qentidadespoblacion.setParam(QStringLiteral("codpobla"), municipality.left(3) + QLatin1Char('%'));
    Qentidadespoblacion.open();
}

void TDatos::DSinstalacionLOCALIZA_CODIGO_PROVINCIAChange(db::Field &field)
{
    // The old municipality belongs to the province just left. As codes repeat between provinces,
    // keeping it could name a different place in the new one.
    DSinstalacionLOCALIZA_CODIGO_MUNICIPIO->clear();
    loadMunicipalities(field.asString());
}

void TDatos::DSinstalacionLOCALIZA_CODIGO_MUNICIPIOChange(db::Field &field)
{
    // The entity depends on the municipality in the same way, so it is emptied before the list for
    // the new code is read.
    DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC->clear();
    loadEntities(DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), field.asString());
}

// --- cabinets, derivations, attachments ------------------------------------------------------

void TDatos::DSarmariosBeforeInsert(db::DataSet &)
{
    // A detail row cannot exist on its own: it takes its INSTALACION from the current
    // installation, so there has to be one.
    if (DSinstalacion.isEmpty())
        throw platform::Error(kSinInstalacion);
    // Asks the box and not the field; DSinstalacionAfterScroll() and the edit lock keep the box in
    // step with ENVIADO.
    if (view_.sentChecked())
        throw platform::Error(kInstalacionEnviada);
    // A new installation must be in the database before a row can refer to it. Posting also runs
    // its rules, so a missing expediente stops the insertion here with its own message.
    if (DSinstalacion.editing())
        DSinstalacion.post();
}

void TDatos::stampInstallation(db::DataSet &detail)
{
    // This ties the new row to its installation and makes it match the detail's "where
    // INSTALACION=:ID". DSarmariosBeforeInsert() has run by now, so the ID is that of a posted
    // record.
    detail.fieldByName(QStringLiteral("INSTALACION")).setValue(DSinstalacion.fieldByName(QStringLiteral("ID")).value());
}

void TDatos::DSarmariosNewRecord(db::DataSet &dataSet) { stampInstallation(dataSet); }

void TDatos::DSderivacionesNewRecord(db::DataSet &dataSet) { stampInstallation(dataSet); }

void TDatos::DSadjuntosNewRecord(db::DataSet &dataSet) { stampInstallation(dataSet); }

// By afterInsert the blank record exists and already carries its installation, so the window opens
// on a row that is ready to fill in.
void TDatos::DSarmariosAfterInsert(db::DataSet &) { view_.showDetailWindow(QStringLiteral("Farmarios")); }

void TDatos::DSderivacionesAfterInsert(db::DataSet &) { view_.showDetailWindow(QStringLiteral("Fderivaciones")); }

void TDatos::DSarmariosBeforePost(db::DataSet &)
{
    // Opened anew at each post, so that the count is made for the values being posted. An empty
    // column number equals nothing in SQL, so the count is 0 and the cabinet passes.
    Qarmcol.open();
    const QVariant count = Qarmcol.fieldByName(QStringLiteral("COUNT")).value();
    // Closed before the test, because the throw below would otherwise leave it open with an old
    // count. If cabinets 5 and 8 of one installation both have column 2, posting 5 counts 1 and is
    // refused.
    Qarmcol.close();
    if (!count.isNull() && count.toLongLong() > 0)
        throw platform::Error(kColumnaRepetida);
}

void TDatos::DSarmariosN_CIRCUITOChange(db::Field &)
{
    // The two numbers are compared only when both are filled in. With 6 cells, 6 circuits are
    // accepted and 7 are refused.
    if (!DSarmariosN_CELDAS->isNull() && !DSarmariosN_CIRCUITO->isNull() &&
        DSarmariosN_CIRCUITO->asInteger() > DSarmariosN_CELDAS->asInteger())
        throw platform::Error(kCircuitosSobreCeldas);
}

void TDatos::storeCapitalisedText(db::Field &field, const QString &text)
{
    const QString upper = upperAsciiLetters(text);
    if (field.isText()) {
        // Empty text is stored as null and not as an empty string, so a cleared box and one never
        // filled look alike in the database.
        field.setValue(upper.isEmpty() ? QVariant() : QVariant(upper));
        return;
    }
    double number = 0;
    // Text that is no number throws with the field's name in the message, and as setValue() is not
    // reached the field keeps its earlier value.
    if (!db::parseNumber(upper, &number))
        throw platform::Error(kValorInvalido.arg(field.fieldName()));
    field.setValue(number);
}

void TDatos::DSadjuntosBeforeEdit(db::DataSet &)
{
    // The box is enough for this rule; the installation is not read again here as it is for
    // cabinets and derivations.
    if (view_.sentChecked())
        throw platform::Error(kInstalacionEnviada);
}

// --- installers ---------------------------------------------------------------------------------

void TDatos::DSinstaladorBeforePost(db::DataSet &dataSet)
{
    // The checks run in this order and the first one that fails gives the message, so the user is
    // told of one missing value at a time.
    if (isEmptyText(dataSet.fieldByName(QStringLiteral("CORREO"))))
        throw platform::Error(kFaltaCorreo);
    if (isEmptyText(dataSet.fieldByName(QStringLiteral("SMTP_SERVIDOR"))))
        throw platform::Error(kFaltaServidor);
    // User and password are asked for only when authentication is "S". A password still in its
    // sealed form counts as filled in, so an installer whose password was sealed under another key
    // can be saved here.
    if (dataSet.fieldByName(QStringLiteral("SMTP_AUTENTIFICACION")).asString() == QLatin1String("S") &&
        (isEmptyText(dataSet.fieldByName(QStringLiteral("SMTP_USUARIO"))) ||
         isEmptyText(dataSet.fieldByName(QStringLiteral("SMTP_CLAVE")))))
        throw platform::Error(kFaltaAutentificacion);
}

QString TDatos::smtpLoginPassword() const
{
    // The field holds what decrypt() made of the stored value on reading: clear text, or sealed
    // text that this key could not open, for which the call throws. It reads the current row of
    // DSinstalador, so the caller has to be standing on the right installer.
    return cipher_.passwordForLogin(DSinstalador.fieldByName(QStringLiteral("SMTP_CLAVE")).asString());
}
