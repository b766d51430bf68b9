#pragma once

#include "data/SmtpPasswordCipher.h"
#include "platform/config/MachineSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/EditableDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/report/DataConnection.h"
#include "platform/report/PdfRenderer.h"
#include "platform/report/ReportProject.h"
#include "platform/report/ReportSystem.h"

#include <QObject>
#include <QVariant>

#include <memory>
#include <optional>

class InstallationView;
class SheetWindows;

// The data module: the one connection and transaction of the program, every
// data set the windows show and edit, and the business rules that run in
// their events. The windows bind to these members by name.
class TDatos : public QObject {
    Q_OBJECT
public:
    // settings: read by the main window at its creation (Basededatos and
    // Usuario are used here). view: the main window's side of the rules.
    // passwordKey: the machine's key for the SMTP passwords at rest.
    TDatos(const config::MachineSettings &settings, InstallationView &view, db::LoginPrompt login,
           const QByteArray &passwordKey, QObject *parent = nullptr);
    ~TDatos() override;
    // The settings it was started with (the windows read Directory).
    const config::MachineSettings &settings() const { return settings_; }

    // Connects (through the login prompt) and opens the data on the last
    // installation. False, after the connection-failure message, when the
    // program cannot go on.
    bool DataModuleCreate();
    // Posts what is pending and commits for good; run once at the end. A
    // connection found lost by then is let go in silence: the user has been
    // told.
    void DataModuleDestroy();
    // After the connection was lost (db::ConnectionLostError): attaches
    // again with the same login, opens what was open, stands on the same
    // installation, cabinet and derivation, and begins again the edits that
    // were not stored, with their values, to be saved again (an edit whose
    // commit arrived though its answer was lost is found stored and left).
    // Throws when the connection cannot be made or is lost again on the way:
    // the data sets then stay closed, and what the user had is kept for the
    // next attempt. Returns, one line each, the edits that could not begin
    // again (refused by the rules, or their record deleted meanwhile).
    QStringList reconnect();
    // Posts the pending edits of the derivations, the cabinets and the
    // installation, then commits retaining. A refused post stops it.
    void GrabarPendientes();
    // The SMTP password of the installer DSinstalador stands on, to log in to
    // its server. Refuses, saying it must be typed again here, a password
    // sealed under another workstation's key: it is never sent as if it were
    // the password.
    QString smtpLoginPassword() const;

    // The installation sheet of the installation DSinstalacion stands on:
    // "email" confirms, stamps today's date, writes the PDF into Impresos and
    // sends it; anything else runs the report through the output options
    // dialog (preview preselected). Failures of the report's preparation go
    // to the caller; failures of the output are shown in Ferror. Afterwards
    // DSinstalacion again holds every installation and stands on this one.
    void ImprimirBoletin(const QString &modo);
    // The windows the sheet routine opens; the program gives the real ones.
    void useSheetWindows(SheetWindows &windows) { sheetWindows_ = &windows; }

    // The end of the run, in two steps so the window can ask before anything
    // is lost: postPendingAtClose posts the pending edits of the cabinets,
    // the derivations and the installation (a refusal propagates, the rest
    // stay pending); discardPending drops them, when the user chooses to
    // close without saving.
    void postPendingAtClose();
    void discardPending();

    // Reads a detail list (cabinets, derivations) anew for the current
    // installation, after posting its pending edit: a refused post leaves
    // the list, and the edit, as they were.
    void reopenDetail(db::DataSet &detail);

    // The sent box's change: marks the installation sent or not and posts it
    // at once, through the sent lock (CambiandoEnviado) that refuses every
    // other edit of a sent installation.
    void markSent(bool sent);
    // The record chosen in the installers' or managers' catalogue becomes
    // the installation's, unposted (none chosen: nothing changes); the
    // catalogue is then read again so the band's list offers what was added
    // there. A refused edit (the installation is sent) stops it.
    void chooseInstaller(const std::optional<QVariant> &chosen);
    void chooseManager(const std::optional<QVariant> &chosen);

    int UltimoInstalador = 0;
    bool CambiandoEnviado = false;

    db::Connection IBDB;
    db::Transaction IBTrans{IBDB};

    // Catalogues and locations (read-only).
    db::Query Qacometida{QStringLiteral("Qacometida"), IBTrans, this};
    db::Query Qtiposum{QStringLiteral("Qtiposum"), IBTrans, this};
    db::Query Qcable{QStringLiteral("Qcable"), IBTrans, this};
    db::Query Qtipocaja{QStringLiteral("Qtipocaja"), IBTrans, this};
    db::Query QintensidadBase{QStringLiteral("QintensidadBase"), IBTrans, this};
    db::Query Qintensidadfusible{QStringLiteral("Qintensidadfusible"), IBTrans, this};
    db::Query Qtipotension{QStringLiteral("Qtipotension"), IBTrans, this};
    db::Query Qubicacion{QStringLiteral("Qubicacion"), IBTrans, this};
    db::Query Qnaturaleza{QStringLiteral("Qnaturaleza"), IBTrans, this};
    db::Query Qsituacionportal{QStringLiteral("Qsituacionportal"), IBTrans, this};
    db::Query Qcentralizacion{QStringLiteral("Qcentralizacion"), IBTrans, this};
    db::Query Qlocalizacion{QStringLiteral("Qlocalizacion"), IBTrans, this};
    db::Query QtipoBis{QStringLiteral("QtipoBis"), IBTrans, this};
    db::Query Qcgp{QStringLiteral("Qcgp"), IBTrans, this};
    db::Query Qtipoarmario{QStringLiteral("Qtipoarmario"), IBTrans, this};
    db::Query Qdisposicion{QStringLiteral("Qdisposicion"), IBTrans, this};
    db::Query QdispocionDI{QStringLiteral("QdispocionDI"), IBTrans, this};
    db::Query Qtipoderivacion{QStringLiteral("Qtipoderivacion"), IBTrans, this};
    db::Query Qprovincias{QStringLiteral("Qprovincias"), IBTrans, this};
    db::Query Qmunicipios{QStringLiteral("Qmunicipios"), IBTrans, this};
    db::Query Qentidadespoblacion{QStringLiteral("Qentidadespoblacion"), IBTrans, this};

    // Editable data sets.
    db::EditableDataSet DSinstalador{QStringLiteral("DSinstalador"), IBTrans, QStringLiteral("INSTALADOR"), this};
    db::EditableDataSet DSgestores{QStringLiteral("DSgestores"), IBTrans, QStringLiteral("GESTORES"), this};
    db::EditableDataSet DSinstalacion{QStringLiteral("DSinstalacion"), IBTrans, QStringLiteral("INSTALACION"), this};
    db::EditableDataSet DSarmarios{QStringLiteral("DSarmarios"), IBTrans, QStringLiteral("INSTALACION_ARMARIO"), this};
    db::EditableDataSet DSderivaciones{QStringLiteral("DSderivaciones"), IBTrans,
                                       QStringLiteral("INSTALACION_DERIVACIONES"), this};
    db::EditableDataSet DSadjuntos{QStringLiteral("DSadjuntos"), IBTrans, QStringLiteral("INSTALACION_ADJUNTOS"), this};

    db::DataSource Sinstalacion{QStringLiteral("Sinstalacion"), &DSinstalacion, this};
    db::DataSource Sarmarios{QStringLiteral("Sarmarios"), &DSarmarios, this};
    db::DataSource Sderivaciones{QStringLiteral("Sderivaciones"), &DSderivaciones, this};
    db::DataSource Sadjuntos{QStringLiteral("Sadjuntos"), &DSadjuntos, this};

    // Opened by the sheet output and by the cabinet rule only.
    db::Query Qinstalador{QStringLiteral("Qinstalador"), IBTrans, this};
    db::Query Qarmcol{QStringLiteral("Qarmcol"), IBTrans, this};

    // The installation sheet: the project file, its engine and renderer, and
    // the four connections the report reads.
    report::ReportSystem RvSystem1{QStringLiteral("RvSystem1"), this};
    report::PdfRenderer RvRenderPDF1{QStringLiteral("RvRenderPDF1"), this};
    report::ReportProject RVP{QStringLiteral("RVP"), RvSystem1, this};
    report::DataConnection RVDinstalacion{QStringLiteral("RVDinstalacion"), &DSinstalacion, this};
    report::DataConnection RVDarmarios{QStringLiteral("RVDarmarios"), &DSarmarios, this};
    report::DataConnection RVDderivaciones{QStringLiteral("RVDderivaciones"), &DSderivaciones, this};
    report::DataConnection RVDinstalador{QStringLiteral("RVDinstalador"), &Qinstalador, this};

    db::StoredProc SPcopiar{IBTrans, QStringLiteral("COPIAR_INSTALACION")};

    // Persistent fields the rules and the windows name.
    db::Field *DSinstalacionEXPEDIENTE = nullptr;
    db::Field *DSinstalacionENVIADO = nullptr;
    db::Field *DSinstalacionINSTALADOR = nullptr;
    db::Field *DSinstalacionLOCALIZA_CODIGO_PROVINCIA = nullptr;
    db::Field *DSinstalacionLOCALIZA_CODIGO_MUNICIPIO = nullptr;
    db::Field *DSinstalacionLOCALIZA_COD_ENTIDAD_POBLAC = nullptr;
    db::Field *DSarmariosN_CELDAS = nullptr;
    db::Field *DSarmariosN_CIRCUITO = nullptr;

    // Rules (event handlers).
    void DSinstalacionBeforeInsert(db::DataSet &);
    void DSinstalacionNewRecord(db::DataSet &);
    void DSinstalacionAfterInsert(db::DataSet &);
    void DSinstalacionAfterScroll(db::DataSet &);
    void DSinstalacionAfterCancel(db::DataSet &);
    void DSinstalacionBeforeEdit(db::DataSet &);
    void DSinstalacionEXPEDIENTEValidate(db::Field &);
    void DSinstalacionBeforePost(db::DataSet &);
    void DSinstalacionPostError(db::DataSet &, const platform::Error &, db::PostErrorAction &);
    void DSinstalacionAfterPost(db::DataSet &);
    // A post or a deletion of any data set is committed (retaining) at once:
    // it survives a crash and the other workstations see it.
    void commitAtOnce(db::DataSet &);
    void DSinstalacionAfterOpen(db::DataSet &);
    void QprovinciasAfterOpen(db::DataSet &);
    void DSinstalacionLOCALIZA_CODIGO_PROVINCIAChange(db::Field &);
    void DSinstalacionLOCALIZA_CODIGO_MUNICIPIOChange(db::Field &);
    void DSarmariosBeforeInsert(db::DataSet &);
    void DSarmariosNewRecord(db::DataSet &);
    void DSderivacionesNewRecord(db::DataSet &);
    void DSadjuntosNewRecord(db::DataSet &);
    void DSarmariosAfterInsert(db::DataSet &);
    void DSderivacionesAfterInsert(db::DataSet &);
    void DSarmariosBeforePost(db::DataSet &);
    void DSarmariosN_CIRCUITOChange(db::Field &);
    // Text typed into a derivation's field is stored in capitals (a number
    // field parses it).
    void storeCapitalisedText(db::Field &, const QString &text);
    void takeFromCatalogue(db::EditableDataSet &catalogue, const QString &column,
                           const std::optional<QVariant> &chosen);
    void DSadjuntosBeforeEdit(db::DataSet &);
    void DSinstaladorBeforePost(db::DataSet &);

private:
    struct WhereTheUserWas;
    std::shared_ptr<WhereTheUserWas> whereTheUserWas_; // while connecting again

    // The connection-failure message, its second line saying what to do.
    bool connectionFailed(const QString &advice);
    void declareStatements();
    void declareFields();
    void declareLookups();
    void bindEvents();
    void declareReports();
    void restrictInstallation(const QString &condition);
    void runSheet(const QString &modo);
    void mailSheet();
    void loadMunicipalities(const QString &province);
    void loadEntities(const QString &province, const QString &municipality);
    void stampInstallation(db::DataSet &detail);

    const config::MachineSettings &settings_;
    InstallationView &view_;
    SmtpPasswordCipher cipher_;
    SheetWindows *sheetWindows_ = nullptr;
};
