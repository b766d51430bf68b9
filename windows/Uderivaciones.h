#pragma once

#include <QDialog>

class QKeyEvent;
class QPushButton;
class TDatos;

namespace ui {
class DBEdit;
class DBLookupComboBox;
class DBMemo;
class DBNavigator;
} // namespace ui

// The derivation window "Fderivaciones": one individual derivation of the
// current installation. It holds no data: its controls are bound to the
// data module's Sderivaciones, the same record the main window's derivation
// grid shows, and every rule of the derivations applies to what is done
// here. Kept hidden when closed; closing neither posts nor cancels.
class TFderivaciones : public QDialog {
    Q_OBJECT
public:
    explicit TFderivaciones(TDatos &datos, QWidget *parent = nullptr);
    ~TFderivaciones() override;

    // Handlers. Key down: Insert begins a derivation; Delete in the list
    // empties TIPO_SUMINISTRO; neither swallows the key. Key press in the
    // remarks: each typed character becomes its capital.
    void DBEdit1KeyDown(QKeyEvent *event);
    void DBLookupComboBox1KeyDown(ui::DBLookupComboBox *list, QKeyEvent *event);
    void DBMemo1KeyPress(QChar &key);

    ui::DBNavigator *DBNavigator1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    ui::DBEdit *DBEdit1 = nullptr;
    ui::DBEdit *DBEdit2 = nullptr;
    ui::DBEdit *DBEdit3 = nullptr;
    ui::DBEdit *DBEdit4 = nullptr;
    ui::DBEdit *DBEdit5 = nullptr;
    ui::DBLookupComboBox *DBLookupComboBox1 = nullptr;
    ui::DBEdit *DBEdit6 = nullptr;
    ui::DBEdit *DBEdit7 = nullptr;
    ui::DBEdit *DBEdit8 = nullptr;
    ui::DBMemo *DBMemo1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDatos &datos_;
};
