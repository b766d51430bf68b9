#pragma once

#include <QDialog>

class QKeyEvent;
class QPushButton;
class TDatos;

namespace ui {
class DBEdit;
class DBLookupComboBox;
class DBNavigator;
} // namespace ui

// The cabinet window "Farmarios": one metering cabinet of the current
// installation. It holds no data: its controls are bound to the data
// module's Sarmarios, the same record the main window's cabinet grid shows,
// and every rule of the cabinets applies to what is done here. Kept hidden
// when closed; closing neither posts nor cancels.
class TFarmarios : public QDialog {
    Q_OBJECT
public:
    explicit TFarmarios(TDatos &datos, QWidget *parent = nullptr);
    ~TFarmarios() override;

    // Handlers (key down): Insert begins a cabinet; Delete in a list empties
    // its key column. Neither swallows the key.
    void DBLookupComboBox1KeyDown(ui::DBLookupComboBox *list, QKeyEvent *event);
    void DBEdit1KeyDown(QKeyEvent *event);

    ui::DBNavigator *DBNavigator1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    ui::DBLookupComboBox *DBLookupComboBox1 = nullptr;
    ui::DBEdit *DBEdit1 = nullptr;
    ui::DBEdit *DBEdit2 = nullptr;
    ui::DBEdit *DBEdit3 = nullptr;
    ui::DBLookupComboBox *DBLookupComboBox2 = nullptr;
    ui::DBLookupComboBox *DBLookupComboBox3 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDatos &datos_;
};
