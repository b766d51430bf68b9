#pragma once

#include "platform/ui/DataSetModel.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <QVariant>

#include <functional>

class QKeyEvent;
class QScrollBar;

namespace db {
class DataSet;
class DataSource;
} // namespace db

namespace ui {

// The data grid: the rows of a data source's data set under centred column
// titles, with a row indicator at the left (the current row, a row being
// edited, a row being inserted), grid lines and resizable columns. The
// current row is the data set's current record, both ways.
//
// Where the data set can change and the grid is not read-only it edits in
// place, through the fields and so under the data set's rules (a refusal
// shows the error box and changes nothing):
// - typing into a cell (or F2) puts the record into edit mode and opens the
//   cell's editor; Enter or leaving the cell stores its text in the field,
//   moving to another row posts the record; a lookup column edits with a
//   drop-down list of its catalogue and stores the chosen row's key;
// - Insert begins a record at the current row; Down on the last row appends
//   one (unless the last row is a new one nobody has touched);
// - Ctrl+Delete deletes the current record after the delete question;
// - Esc abandons the change of the row (a new row is dropped);
// - a new row left untouched is dropped when the focus leaves the grid for
//   another control of its window.
// Tab and Shift+Tab move between the columns.
//
// Over a data set read by key (a list of any length, of which it holds a
// window of rows) the grid shows the rows held, and its scroll bar stands
// for the whole list: sized by the data set's count once it is known, it
// moves the current record as the keys do (a step, a page, the ends), and
// a drag of its thumb reads the list from the place it is let go at; the
// wheel moves the current record too. Page Up and Page Down move a page,
// Ctrl+Home and Ctrl+End to the first and the last record of the list.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const;
    db::DataSet *dataSet() const;
    DataSetModel *dataSetModel() const { return model_; }

    // A column showing a field (its display text: display format, lookup
    // result) under a centred title.
    void addColumn(const QString &fieldName, const QString &title, int widthPixels,
                   Qt::Alignment alignment = Qt::AlignLeft);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // The field of the current column; empty when there is none.
    QString currentFieldName() const;
    // The open cell editor (a QLineEdit, or a QComboBox for a lookup), or
    // nullptr.
    QWidget *cellEditor() const { return editor_; }

    // Told of each character typed into the grid before it is entered; it
    // may change it, or refuse it by making it null.
    std::function<void(QChar &)> onKeyPress;

    using QTableView::edit;

Q_SIGNALS:
    // A double click anywhere on the rows, an empty grid included. The
    // receiving slot must not throw (it runs its own work inside ui::guard).
    void doubleClicked();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void updateGeometries() override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Delegate;
    class RowIndicator;
    class LookupCombo;

    void dataEvent(db::DataEvent event);
    void syncCurrent();
    void setCurrentQuietly(const QModelIndex &index);
    void moveRow(int row);
    bool downFromLastRow();
    void settleEditor();
    void focusMoved(QWidget *old, QWidget *now);
    void applyRowHeight();

    // The whole list's scroll bar, over a data set read by key.
    void followWindowMode();
    void showListPosition();
    void wholeListAction(int action);
    void stepRows(int count);
    void jumpToListPosition();
    int pageRows() const;

    // The cell editor's life, driven by the delegate.
    QWidget *createCellEditor(QWidget *parent, const QModelIndex &index);
    void loadCellEditor(QWidget *editor);
    void cellEditorGone(QWidget *editor);
    // Stores what the open editor holds in its field; throws on refusal.
    void writeCellEditor();
    bool filterEditorKey(QWidget *editor, QKeyEvent *event);

    DataSetModel *model_;
    Delegate *delegate_;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editorIndex_;
    QVariant editorStart_; // the text (or list row) the editor opened with
    bool editorLoaded_ = false;
    bool committing_ = false;
    bool commitFailed_ = false;
    bool refusingKey_ = false; // a key's refusal is showing its box
    bool syncing_ = false;
    const QKeyEvent *hookedKey_ = nullptr; // already seen by onKeyPress
    int lastColumn_ = 0;
    QScrollBar *wholeList_;
    bool windowMode_ = false;
    QPointer<db::DataSet> spanSource_; // whose count sizes wholeList_
};

} // namespace ui
