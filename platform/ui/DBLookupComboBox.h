#pragma once

#include "platform/db/DataSource.h"
#include "platform/ui/FieldLink.h"

#include <QComboBox>
#include <QStringList>
#include <QVariant>

#include <functional>

class QKeyEvent;
class QStandardItemModel;

namespace db {
class DataSet;
class Field;
} // namespace db

namespace ui {

// A drop-down list bound to a lookup field: it offers the rows of the
// field's lookup data set, shows the result of the row whose key equals the
// record's key field (nothing when the key is null or not among the rows),
// and choosing a row writes that row's key into the key field.
//
// The rows are read from the lookup data set each time the list is dropped
// down or moved through with the keyboard or the wheel, never kept between
// uses: the lookup data set may have been reopened with other parameters
// meanwhile (the municipalities after a change of province). Between uses
// the list holds only the shown entry.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    ~DBLookupComboBox() override;

    // Binds the list to the lookup field fieldName of the source's data set.
    void bind(db::DataSource *source, const QString &fieldName);
    db::DataSource *dataSource() const { return link_.source(); }
    const QString &dataField() const { return link_.fieldName(); }
    // The bound lookup field, or nullptr while its data set is closed.
    db::Field *field() const { return link_.field(); }

    // Columns of the lookup data set shown side by side in the dropped-down
    // list (e.g. {"CODIGO", "DESCRIPCION"}); empty: the lookup result only.
    // The closed list shows the lookup result column.
    void setListFields(const QStringList &fields);
    const QStringList &listFields() const { return listFields_; }

    // Runs first on every key pressed while the list has the focus; setting
    // handled skips the list's own handling of the key.
    std::function<void(QKeyEvent *, bool &handled)> onKeyDown;

    // Empties the key column behind the list (the Delete key of the
    // program's windows): the data set goes into edit mode first, so its
    // rules may refuse; on an empty data set that begins a record.
    void clearKey();
    // Runs when the list receives the keyboard focus.
    std::function<void()> onEnter;

    // Role of the items' lookup key.
    static constexpr int KeyRole = Qt::UserRole + 1;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // Follows the lookup data set, so that a reopened or changed catalogue
    // shows at once.
    class ListLink : public db::DataLink {
    public:
        explicit ListLink(DBLookupComboBox &owner) : owner_(owner) {}
        void dataEvent(db::DataEvent event, db::Field *field) override;

    private:
        DBLookupComboBox &owner_;
    };

    void dataEvent(db::DataEvent event, db::Field *changed);
    db::DataSet *listDataSet() const;
    // The lookup data set's columns of the list, and which of them the
    // closed list shows.
    QStringList columns() const;
    int shownColumn() const;
    // The key as the lookup data set holds it, or invalid when no row has it.
    QVariant listKey() const;
    void followLookupDataSet();
    // Shows the record's entry alone.
    void showRecord();
    // Reads every row of the lookup data set into the list.
    void loadList();
    void choose(int index);

    FieldLink link_;
    db::DataSource listSource_;
    ListLink listLink_;
    QStandardItemModel *model_;
    QStringList listFields_;
    bool updating_ = false;
};

} // namespace ui
