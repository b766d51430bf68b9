#pragma once

#include "data/InstallationView.h"
#include "platform/config/MachineSettings.h"
#include "platform/ui/DBNavigator.h" // its Button names the detail pages' navigator handlers

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace db {
class ConnectionLostError;
}

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDatos;
class SheetWindows;

namespace ui {
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBNavigator;
class FolderBrowser;
} // namespace ui

// The main window: one installation at a time, the header bar with the
// record navigation and the commands, the band, the location group and the
// four pages. It holds no data of its own; its controls are bound to the
// data module, which reaches it back through InstallationView.
class TFinstalacion : public QWidget, public InstallationView {
    Q_OBJECT
public:
    explicit TFinstalacion(QWidget *parent = nullptr);
    ~TFinstalacion() override;

    // Reads the machine's settings (once per run) and selects the first page.
    void FormCreate();
    const config::MachineSettings &settings() const { return settings_; }

    // Binds every control to the data module, once it exists.
    void bindData(TDatos &datos);
    // The connection to the database was lost: offers to connect again
    // (until it works or the user gives up) or to end the program through
    // the ordinary close.
    void offerReconnection(const db::ConnectionLostError &lost);

    // InstallationView: what the data module's rules need of this window.
    bool sentChecked() const override;
    void showSent(bool sent) override;
    void focusExpediente() override;
    void showDetailWindow(const QString &name) override;
    void showMessage(const QString &text) override;
    void showError(const QString &text) override;

    // Handlers.
    void CBenviadoClick();
    void PageControl1Change(int index);
    void DBEdit3KeyPress(QChar &key);
    // Every number edit: a typed point becomes the decimal comma.
    void typeDecimalComma(QChar &key);
    void DBLookupComboBox1KeyDown(ui::DBLookupComboBox *list, QKeyEvent *event, bool &handled);
    void SpeedButton7Click();
    void SpeedButton2Click();
    void ImprimirClick();
    void emailClick();
    void SpeedButton6Click();
    void BitBtn1Click();
    void SpeedButton1Click();
    void SpeedButton3Click();
    void DBLookupComboBox16Enter();
    void DBLookupComboBox18Enter();
    void DBNavigator2Click(ui::DBNavigator::Button button);
    void DBNavigator3Click(ui::DBNavigator::Button button);
    void DBGrid1DblClick();
    void DBGrid2DblClick();
    void DBGrid2KeyPress(ui::DBGrid *grid, QChar &key);
    void SpeedButton4Click();
    void SpeedButton5Click();

    // Header bar.
    ui::DBNavigator *DBNavigator1 = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *Imprimir = nullptr;
    QToolButton *email = nullptr;
    QCheckBox *CBenviado = nullptr;
    ui::DBEdit *DBEdit2 = nullptr;
    ui::DBEdit *DBEdit1 = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    ui::FolderBrowser *StBrowser1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Each region is built by its own file; a builder creates its controls
    // and registers how they bind to the data module (run by bindData).
    QWidget *crearCabecera();
    void crearBanda(QWidget *Panel2);                 // Uinstalaciones_banda.cpp
    void crearLocalizacion(QWidget *GroupBox1);       // Uinstalaciones_banda.cpp
    void crearPaginaDatos(QWidget *TabSheet1);        // Uinstalaciones_datos.cpp
    void crearPaginaArmarios(QWidget *TabSheet2);     // Uinstalaciones_detalles.cpp
    void crearPaginaDerivaciones(QWidget *TabSheet3); // Uinstalaciones_detalles.cpp
    void crearPaginaAdjuntos(QWidget *TabSheet4);     // Uinstalaciones_adjuntos.cpp
    void alEnlazar(std::function<void(TDatos &)> enlace) { enlaces_.push_back(std::move(enlace)); }
    QToolButton *botonIcono(const QString &name, const QString &hint, const QIcon &icon);
    // Posts what is pending before the window closes; false when a post was
    // refused and the user chose to go back to the record.
    bool pendingWorkSettled();

    config::MachineSettings settings_;
    TDatos *datos_ = nullptr;
    // The windows of the sheet routine, given to the data module on binding.
    std::unique_ptr<SheetWindows> sheetWindows_;
    bool placed_ = false; // centred on the screen at its first showing
    bool endingWithoutConnection_ = false; // the user chose to end after losing it
    std::vector<std::function<void(TDatos &)>> enlaces_;
};
