/*
 * Keeps a combo box in step with a lookup field: the record's key picks the entry shown, and the
 * entry the user picks writes its key back. At rest the model holds at most one row, built by
 * showRecord from the record; loadList swaps in the whole catalogue just before the list drops
 * down or a key or the wheel moves through it, and choose stores the result and returns to the
 * single row. Two links bring in changes, one from the record's data set and one from the
 * catalogue, and both lead to showRecord. The updating_ flag stops notifications raised during a
 * read from rebuilding the model halfway.
 */
#include "platform/ui/DBLookupComboBox.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"
#include "platform/ui/NavigationKeys.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>

namespace ui {

namespace {

// Keys with which a closed list moves through its entries (type-ahead
// included): the rows must be there before the list handles them.
bool movesThroughEntries(const QKeyEvent *event)
{
    // Ctrl combinations such as Ctrl+C carry a control character as text, which is not printable,
    // so they do not cause the catalogue to be read.
    return isNavigationKey(event->key()) || (!event->text().isEmpty() && event->text().at(0).isPrint());
}

// Drops the list down under the box, a few rows high, as a lookup list
// does, rather than over it at the height of the screen as some styles do.
class DropDownStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // With zero here QComboBox also honours maxVisibleItems, on which the width sum in
        // showPopup relies.
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style serves the boxes together, because setStyle does not take ownership. The application
// object owns it, and the QPointer turns null once it is destroyed.
QStyle *dropDownStyle()
{
    static QPointer<DropDownStyle> style;
    if (!style) {
        style = new DropDownStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent),
      link_([this](db::DataEvent event, db::Field *changed) { dataEvent(event, changed); }),
      listSource_(QString()),
      listLink_(*this),
      model_(new QStandardItemModel(this))
{
    setEditable(false);
    setStyle(dropDownStyle());
    setModel(model_);
    // Entries come and go with every use: the size must not follow them.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);
    listLink_.setSource(&listSource_);
    // activated is emitted for a user's choice and not for setCurrentIndex, so showRecord and
    // loadList can move the current entry without writing to the record.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::choose);
}

DBLookupComboBox::~DBLookupComboBox()
{
    // No event of the data sets may reach a list being destroyed.
    listLink_.setSource(nullptr);
    link_.setSource(nullptr);
}

// The catalogue is not named here: it is taken from the field when ActiveChanged arrives.
void DBLookupComboBox::bind(db::DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }

void DBLookupComboBox::setListFields(const QStringList &fields)
{
    listFields_ = fields;
    // A plain list view paints a single model column, so several fields need a table. A table
    // already installed is kept on later calls, even when the list goes back to one field.
    if (fields.size() > 1 && !qobject_cast<QTableView *>(view())) {
        auto *table = new QTableView;
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        table->setShowGrid(false);
        table->setWordWrap(false);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        setView(table);
    }
    showRecord();
}

// A change in the catalogue can alter the text of the entry on show, so that one row is rebuilt.
// Moving through the catalogue or changing its state does not matter here and falls to the
// default.
void DBLookupComboBox::ListLink::dataEvent(db::DataEvent event, db::Field *)
{
    // Of several kinds told together, the last shows the list once.
    if (const db::DataSet *list = owner_.listDataSet(); list && list->moreNotificationsFollow())
        return;
    switch (event) {
    case db::DataEvent::ActiveChanged:
    case db::DataEvent::RecordChanged:
    case db::DataEvent::FieldChanged:
    case db::DataEvent::LayoutChanged:
        owner_.showRecord();
        break;
    default:
        break;
    }
}

void DBLookupComboBox::dataEvent(db::DataEvent event, db::Field *changed)
{
    switch (event) {
    case db::DataEvent::ActiveChanged:
        // The catalogue must be switched first, since showRecord looks the key up in it.
        followLookupDataSet();
        showRecord();
        break;
    case db::DataEvent::StateChanged:
    case db::DataEvent::Scrolled:
    case db::DataEvent::RecordChanged:
        // Of several kinds told together, the last shows the record once.
        if (const db::DataSet *ds = link_.dataSet(); !ds || !ds->moreNotificationsFollow())
            showRecord();
        break;
    case db::DataEvent::FieldChanged: {
        const db::Field *shown = field();
        // A null field means the change is not tied to one field, so the record is shown again.
        // Otherwise just the lookup field and its key field count.
        if (!changed || !shown || changed == shown || changed == shown->keyField())
            showRecord();
        break;
    }
    default:
        break;
    }
}

db::DataSet *DBLookupComboBox::listDataSet() const { return listSource_.dataSet(); }

// listLink_ stays attached to listSource_, so changing the data set behind the source is enough to
// hear the new catalogue. Without a field the source is emptied.
void DBLookupComboBox::followLookupDataSet()
{
    const db::Field *lookup = field();
    listSource_.setDataSet(lookup ? lookup->lookupDataSet : nullptr);
}

// The result field is put in front unless the list fields already hold it in any letter case. With
// result Name, the fields Code and City give Name, Code, City, while Code and name stay as they
// are.
QStringList DBLookupComboBox::columns() const
{
    const db::Field *lookup = field();
    const QString result = lookup ? lookup->lookupResultField : QString();
    if (listFields_.isEmpty())
        return {result};
    if (result.isEmpty() || listFields_.contains(result, Qt::CaseInsensitive))
        return listFields_;
    return QStringList{result} + listFields_;
}

// Finds where columns() placed the result field: for Code, name and the result Name it is 1.
// Without a lookup field it is 0.
int DBLookupComboBox::shownColumn() const
{
    const db::Field *lookup = field();
    const QStringList names = columns();
    for (int column = 0; lookup && column < names.size(); ++column) {
        if (names.at(column).compare(lookup->lookupResultField, Qt::CaseInsensitive) == 0)
            return column;
    }
    return 0;
}

// Gives an invalid value when a field, an active data set or the key itself is missing; callers
// take that as no entry.
QVariant DBLookupComboBox::listKey() const
{
    const db::Field *lookup = field();
    db::DataSet *list = listDataSet();
    if (!lookup || !link_.active() || !list || !list->active() || !list->findField(lookup->lookupKeyField))
        return {};
    const db::Field *key = lookup->keyField();
    const QVariant value = key ? key->value() : QVariant();
    if (value.isNull())
        return {};
    // The key as the catalogue row holds it: found rows then compare
    // exactly, whatever the type of the record's key field.
    return list->lookup(lookup->lookupKeyField, value, lookup->lookupKeyField);
}

void DBLookupComboBox::showRecord()
{
    // Nothing changes under a list being read or dropped down.
    if (updating_ || view()->isVisible())
        return;
    const QScopedValueRollback<bool> updating(updating_, true);
    const QStringList names = columns();
    const int shown = shownColumn();
    // Read before the model is emptied, so that an exception from the lookup leaves the old entry
    // in place.
    const QVariant key = listKey();
    model_->setRowCount(0);
    model_->setColumnCount(static_cast<int>(names.size()));
    setModelColumn(shown);
    if (!key.isValid()) {
        setCurrentIndex(-1);
        return;
    }
    QList<QStandardItem *> items;
    for (int column = 0; column < names.size(); ++column) {
        // The closed box paints the model column alone, so the other cells stay blank. field()
        // cannot be null here, because listKey gives a valid key only when there is a field.
        auto *item = new QStandardItem(column == shown ? field()->displayText() : QString());
        item->setData(key, KeyRole);
        item->setEditable(false);
        items.append(item);
    }
    model_->appendRow(items);
    setCurrentIndex(0);
}

void DBLookupComboBox::loadList()
{
    if (updating_)
        return;
    const QScopedValueRollback<bool> updating(updating_, true);
    const QStringList names = columns();
    model_->setRowCount(0);
    model_->setColumnCount(static_cast<int>(names.size()));
    setModelColumn(shownColumn());
    setCurrentIndex(-1);
    const db::Field *lookup = field();
    db::DataSet *list = listDataSet();
    if (!lookup || !list || !list->active())
        return;
    // Must come before recordCount is read, as the loop takes just the rows the data set reports.
    // Notifications it raises stop at updating_.
    list->fetchAll();
    const db::Field *keyColumn = list->findField(lookup->lookupKeyField);
    if (!keyColumn)
        return;
    std::vector<const db::Field *> shownFields;
    for (const QString &name : names)
        shownFields.push_back(list->findField(name));
    // A name the catalogue lacks has left a null in shownFields, which becomes a blank cell and
    // keeps the columns aligned.
    const QVariant current = listKey();
    int currentRow = -1;
    for (int row = 0; row < list->recordCount(); ++row) {
        const QVariant key = keyColumn->valueAt(row);
        // A catalogue row being entered has no key yet: nothing to choose.
        if (key.isNull())
            continue;
        QList<QStandardItem *> items;
        for (const db::Field *shownField : shownFields) {
            auto *item = new QStandardItem(shownField ? shownField->displayTextAt(row) : QString());
            item->setData(key, KeyRole);
            item->setEditable(false);
            items.append(item);
        }
        // Counts model rows, not catalogue rows, because rows without a key are skipped: with keys
        // null, 5, 7 and current key 7, the catalogue row is 2 but the entry is 1. The first match
        // wins.
        if (currentRow < 0 && current.isValid() && key == current)
            currentRow = model_->rowCount();
        model_->appendRow(items);
    }
    setCurrentIndex(currentRow);
}

void DBLookupComboBox::choose(int index)
{
    if (index < 0 || index >= model_->rowCount())
        return;
    // Copied out of the item, since an event raised by the edit below can run showRecord, which
    // deletes the model's items.
    const QVariant key = model_->item(index, 0)->data(KeyRole);
    guard([this, &key] {
        try {
            db::Field *lookup = field();
            const db::Field *keyField = lookup ? lookup->keyField() : nullptr;
            // Picking the entry already stored returns here, so it does not put the record into
            // edit mode.
            if (!keyField || !link_.canModify() || keyField->readOnly || listKey() == key)
                return;
            link_.edit();
            lookup->setLookupKey(key);
        } catch (...) {
            // The entry the user picked must not stay on show while the
            // refusal is reported.
            showRecord();
            throw;
        }
    });
    // Also drops the loaded catalogue back to one row, and restores the record's entry when
    // nothing was stored.
    showRecord();
}

void DBLookupComboBox::showPopup()
{
    // When reading the catalogue fails, the list stays closed.
    if (!guard([this] { loadList(); }))
        return;
    // The dropped-down list is at least as wide as its longest entry.
    QAbstractItemView *list = view();
    int width = 0;
    if (auto *table = qobject_cast<QTableView *>(list)) {
        table->resizeColumnsToContents();
        width = table->horizontalHeader()->length();
    } else {
        width = list->sizeHintForColumn(modelColumn());
    }
    if (model_->rowCount() > maxVisibleItems())
        width += list->verticalScrollBar()->sizeHint().width();
    // Room for the frame on both sides: 200 pixels of content with a frame of 1 give 202. The
    // floor of zero is there because a widget's minimum width may not be negative.
    list->setMinimumWidth(std::max(0, width + 2 * list->style()->pixelMetric(QStyle::PM_DefaultFrameWidth)));
    QComboBox::showPopup();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    // The hook sees the key first. If it throws or marks the key handled, the event is accepted so
    // that it does not travel on to the parent widget.
    if (onKeyDown && !guard([this, event, &handled] { onKeyDown(event, handled); })) {
        event->accept();
        return;
    }
    if (handled) {
        event->accept();
        return;
    }
    // The closed box holds one row at most, so without loading, Down would have no next entry to
    // go to.
    if (movesThroughEntries(event) && !guard([this] { loadList(); })) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent *event)
{
    // A list passed over while scrolling the window is left alone.
    if (!hasFocus()) {
        // Ignoring the event passes it to the parent, which can then scroll.
        event->ignore();
        return;
    }
    if (!guard([this] { loadList(); })) {
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DBLookupComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    if (onEnter)
        guard(onEnter);
}

// Empties the key field rather than the lookup field, after putting the data set into edit mode if
// needed. There is no guard here, so a refusal reaches the caller as an exception.
void DBLookupComboBox::clearKey()
{
    db::Field *lookup = field();
    if (!lookup)
        return;
    db::DataSet &dataSet = lookup->dataSet();
    if (!dataSet.editing())
        dataSet.edit();
    if (db::Field *key = lookup->keyField())
        key->clear();
}

} // namespace ui
