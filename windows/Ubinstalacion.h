#pragma once

#include "data/PlaceNames.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/report/DataConnection.h"
#include "platform/report/PdfRenderer.h"
#include "platform/report/ReportProject.h"
#include "platform/report/ReportSystem.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDatos;

namespace ui {
class DBGrid;
class DBNavigator;
} // namespace ui

// The search window "Fbinstalacion": every installation in a read-only list
// with its location line, narrowed by a range of dates and by the sent
// flag, with a jump to an expediente number. It works on a query of its own,
// Qinst, on the data module's transaction, and hands back only the ID of
// the installation chosen. Created once per run and kept hidden when
// closed, so its edits, check box and filter stay as the user left them.
class TFbinstalacion : public QDialog {
    Q_OBJECT
public:
    explicit TFbinstalacion(TDatos &datos, QWidget *parent = nullptr);
    ~TFbinstalacion() override;

    // Called by the main window.
    void RefrescarLista();       // Qinst again, under the filter it has
    void Posicionar(int id);     // the list on that installation, if listed
    int IdSeleccionado() const;  // the current row's ID; 0 on an empty list

    // Handlers.
    void FormCreate();
    void MEdeExit();
    void NExpEnter();
    void NExpExit();
    QVariant QinstCalcFields(const db::DataSet &set, int row) const; // Localizacion of a row of Qinst or its copy
    // The listing report "Listado" of Directory/Listado.rav over the list.
    void ImprimirClick();

    db::Query Qinst;
    db::DataSource Sinst{QStringLiteral("Sinst"), &Qinst};

    // The listing's own report components: the rows of Qinst, every field of
    // it (lookups and calculated ones too), under the list's filter.
    report::ReportSystem RvSystem1{QStringLiteral("RvSystem1"), this};
    report::PdfRenderer RvRenderPDF1{QStringLiteral("RvRenderPDF1"), this};
    report::ReportProject RVP{QStringLiteral("RVP"), RvSystem1, this};
    report::DataConnection RVqlinst{QStringLiteral("RVqlinst"), &Qinst, this};

    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *MEde = nullptr;
    QLineEdit *MEa = nullptr;
    QCheckBox *CBenv = nullptr;
    QLineEdit *NExp = nullptr;
    QToolButton *Imprimir = nullptr;
    ui::DBNavigator *DBNavigator1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // &Aceptar
    QPushButton *BitBtn2 = nullptr; // &Cancelar
    ui::DBGrid *DBGrid1 = nullptr;

    // The empty text of a date edit.
    static const QString kEmptyDate;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    class HookedEdit;

    void declareFields();
    void createControls();
    void placeColumns();
    void declareReports();
    // The filter line for what the selection controls hold, and the same
    // selection in words for the listing; refuses a date that is not one,
    // before anything changes.
    struct Selection {
        QString line;
        QString words;
    };
    Selection selection() const;
    // Closes Qinst, sets its middle line and opens it again, with the place
    // names read anew for it.
    void reopen(const Selection &selection);
    // The jump of NExpExit; false when the expediente is not listed.
    bool jumpToExpediente();

    TDatos &datos_;
    PlaceNames places_;
    bool shown_ = false;
    QString filterWords_; // what the filter line of Qinst selects, in words
    // Where the fields the location line reads stand among Qinst's fields, found once.
    std::size_t positionOf(const QString &fieldName) const;
    struct {
        std::size_t provincia, escalera, piso, portal, puerta, bis, postal, municipio, entidad, calle, nmunicipio,
            ntipobis, nentidad;
    } f_{};
};
