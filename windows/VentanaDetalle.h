#pragma once

#include "platform/ui/WindowKit.h"

#include <QDialog>
#include <QSet>

#include <initializer_list>

class QKeyEvent;
class QPushButton;

namespace db {
class DataSource;
class EditableDataSet;
} // namespace db

namespace ui {
class DBLookupComboBox;
class DBNavigator;
} // namespace ui

// What the cabinet and derivation windows share, as VentanaCatalogo is for
// the catalogues: a fixed modal dialog with the record navigator and
// "&Cerrar" across the top, data controls at fixed pixel positions under
// their captions, and the keys: Insert begins a record of the detail, Delete
// in a list empties its key column, Esc is left to the edits. Each window
// adds only its fields. It holds no data: the controls are bound to the
// data module's source, so every rule of the detail applies here. Kept
// hidden when closed; closing neither posts nor cancels.
class VentanaDetalle : public QDialog {
    Q_OBJECT
public:
    ~VentanaDetalle() override;

    // Handlers (key down): Insert begins a record; Delete in a list empties
    // its key column. Neither swallows the key.
    void DBEdit1KeyDown(QKeyEvent *event);
    void DBLookupComboBox1KeyDown(ui::DBLookupComboBox *list, QKeyEvent *event);

    ui::DBNavigator *DBNavigator1 = nullptr;
    QPushButton *BitBtn1 = nullptr;

protected:
    VentanaDetalle(db::EditableDataSet &detalle, db::DataSource &fuente, const char *name, const QString &caption,
                   int width, int height, QWidget *parent);

    // A data control of the window (bold, on white) with its caption above
    // it in the given size.
    template <typename Control>
    Control *campo(const ui::Captioned &row, int captionPoints, int height = ui::kControlHeight)
    {
        return ui::place<Control>(this, row, aspecto(captionPoints), &bindings_, height);
    }
    // The controls whose keys are looked at on the way in (they offer no
    // key-down hook), and the lists, which do.
    void vigilarTeclas(std::initializer_list<QWidget *> controls);
    void vigilarListas(std::initializer_list<ui::DBLookupComboBox *> lists);
    // Binds every field placed to the window's source.
    void enlazar();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static ui::ControlLook aspecto(int captionPoints);

    db::EditableDataSet &detalle_;
    db::DataSource &fuente_;
    ui::Bindings bindings_;
    QSet<QObject *> vigilados_;
};
