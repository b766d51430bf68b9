#include "platform/ui/DBGrid.h"

#include "platform/ui/TextKeys.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/EditMask.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/ListPosition.h"
#include "platform/ui/NavigationKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>

namespace ui {

namespace {

constexpr int kIndicatorWidth = 14;
constexpr int kFetchBatch = 64;

} // namespace

// --- parts ------------------------------------------------------------------

// The drop-down list of a lookup column; it knows whether the user chose
// from the open list (which stores the choice at once) or stepped through
// the entries with the keys (stored when the cell is left).
class DBGrid::LookupCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    bool chosenFromList = false;
    void showPopup() override
    {
        chosenFromList = true;
        QComboBox::showPopup();
    }
};

class DBGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGrid &grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return grid_.createCellEditor(parent, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &) const override { grid_.loadCellEditor(editor); }
    // The grid writes through the field itself (see commitData).
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        grid_.cellEditorGone(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    // A value wider than its cell starts at the cell's left edge, whatever
    // the column's alignment: cut at the right only, its beginning stays
    // readable (centred, it would lose both ends).
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->displayAlignment & Qt::AlignLeft)
            return;
        const QStyle *style = option->widget ? option->widget->style() : QApplication::style();
        // The margin the style leaves on each side of a cell's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
        if (option->fontMetrics.horizontalAdvance(option->text) > option->rect.width() - 2 * margin)
            option->displayAlignment = (option->displayAlignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
    }

private:
    DBGrid &grid_;
};

// The row indicator: a column of blank row headers, the current one marked
// with a triangle, a pencil while its record is edited, a star while it is
// being inserted.
class DBGrid::RowIndicator : public QHeaderView {
public:
    RowIndicator(DataSetModel &model, QWidget *parent) : QHeaderView(Qt::Vertical, parent), model_(model)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setSectionsClickable(true);
    }

    QSize sizeHint() const override { return {kIndicatorWidth, QHeaderView::sizeHint().height()}; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The style leaves the painter clipped to nothing after a section.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        const DataSetModel::Indicator kind = model_.indicator(logicalIndex);
        if (kind == DataSetModel::Indicator::None)
            return;
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::ButtonText);
        const QPointF c = QRectF(rect).center();
        switch (kind) {
        case DataSetModel::Indicator::Current: {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            const QPointF points[] = {{c.x() - 2.5, c.y() - 4.5}, {c.x() - 2.5, c.y() + 4.5}, {c.x() + 2.5, c.y()}};
            painter->drawPolygon(points, 3);
            break;
        }
        case DataSetModel::Indicator::Edit: {
            // A pencil: its body slanting up to the right, the point below.
            painter->setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::FlatCap));
            painter->drawLine(QPointF(c.x() - 1.6, c.y() + 1.6), QPointF(c.x() + 3.5, c.y() - 3.5));
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            const QPointF tip[] = {{c.x() - 4, c.y() + 4}, {c.x() - 3.2, c.y() + 0.8}, {c.x() - 0.8, c.y() + 3.2}};
            painter->drawPolygon(tip, 3);
            break;
        }
        case DataSetModel::Indicator::Insert: {
            painter->setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
            const double r = 3.6;
            painter->drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
            painter->drawLine(QPointF(c.x() - r * 0.87, c.y() - r / 2), QPointF(c.x() + r * 0.87, c.y() + r / 2));
            painter->drawLine(QPointF(c.x() - r * 0.87, c.y() + r / 2), QPointF(c.x() + r * 0.87, c.y() - r / 2));
            break;
        }
        case DataSetModel::Indicator::None: break;
        }
    }

private:
    DataSetModel &model_;
};

// --- the grid -----------------------------------------------------------------

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), model_(new DataSetModel(this)), delegate_(new Delegate(*this)),
      wholeList_(new QScrollBar(Qt::Vertical, this))
{
    wholeList_->setObjectName(QStringLiteral("wholeList"));
    wholeList_->hide();
    // A drag reads the list once, where the thumb is let go.
    wholeList_->setTracking(false);
    connect(wholeList_, &QScrollBar::actionTriggered, this, [this](int action) { wholeListAction(action); });
    connect(wholeList_, &QScrollBar::sliderReleased, this, [this] { guard([this] { jumpToListPosition(); }); });
    setModel(model_);
    setVerticalHeader(new RowIndicator(*model_, this));
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone); // a cell too narrow clips its text
    setCornerButtonEnabled(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    applyRowHeight();

    model_->onDataEvent = [this](db::DataEvent event) { dataEvent(event); };
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusMoved);
}

DBGrid::~DBGrid()
{
    // The model and the application's focus signal outlive this destructor
    // briefly: neither may call back into a grid being destroyed.
    model_->onDataEvent = nullptr;
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void DBGrid::setDataSource(db::DataSource *source) { model_->setDataSource(source); }

db::DataSource *DBGrid::dataSource() const { return model_->dataSource(); }

db::DataSet *DBGrid::dataSet() const { return model_->dataSet(); }

void DBGrid::addColumn(const QString &fieldName, const QString &title, int widthPixels, Qt::Alignment alignment)
{
    model_->addColumn({fieldName, title, widthPixels, alignment});
    horizontalHeader()->resizeSection(model_->columnCount() - 1, widthPixels);
    syncCurrent();
}

void DBGrid::setReadOnly(bool readOnly) { model_->setReadOnly(readOnly); }

bool DBGrid::isReadOnly() const { return model_->readOnly(); }

QString DBGrid::currentFieldName() const
{
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : lastColumn_;
    const auto &columns = model_->columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return {};
    return columns[static_cast<std::size_t>(column)].fieldName;
}

// --- following the data set -------------------------------------------------------

void DBGrid::dataEvent(db::DataEvent event)
{
    switch (event) {
    case db::DataEvent::UpdateRecord:
        // About to post: what the open editor holds goes into its field
        // first; a refusal stops the post and leaves the editor open.
        if (editor_ && !committing_)
            writeCellEditor();
        return;
    case db::DataEvent::CheckBrowseMode:
        return;
    default:
        settleEditor();
        followWindowMode();
        syncCurrent();
        showListPosition();
        verticalHeader()->viewport()->update();
        return;
    }
}

void DBGrid::setCurrentQuietly(const QModelIndex &index)
{
    syncing_ = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void DBGrid::syncCurrent()
{
    const db::DataSet *set = dataSet();
    const bool shown = set && set->active() && set->recNo() >= 0 && set->recNo() < model_->rowCount() &&
                       model_->columnCount() > 0;
    if (!shown) {
        if (currentIndex().isValid()) {
            syncing_ = true;
            selectionModel()->clear();
            syncing_ = false;
        }
        return;
    }
    const int column = std::clamp(currentIndex().isValid() ? currentIndex().column() : lastColumn_, 0,
                                  model_->columnCount() - 1);
    const QModelIndex target = model_->index(set->recNo(), column);
    if (target != currentIndex())
        setCurrentQuietly(target);
    scrollTo(target);
}

// An open editor belongs to the record being edited: when the data set posts,
// cancels or moves elsewhere, it closes without writing.
void DBGrid::settleEditor()
{
    if (!editor_ || committing_)
        return;
    const db::DataSet *set = dataSet();
    if (set && set->editing() && editorIndex_.isValid() && editorIndex_.row() == set->recNo())
        return;
    commitFailed_ = false;
    QTableView::closeEditor(editor_, QAbstractItemDelegate::NoHint);
}

void DBGrid::moveRow(int row)
{
    db::DataSet *set = dataSet();
    if (!set || !set->active())
        return;
    const int from = set->recNo();
    const int before = set->recordCount();
    // The pending record is posted or dropped first; a dropped new row takes
    // its place away from the rows below it.
    set->checkBrowseMode();
    if (set->recordCount() < before && row > from)
        --row;
    if (row != set->recNo())
        set->moveTo(row);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Leaving a cell stores what its editor holds (commitData below).
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        lastColumn_ = current.column();
    if (syncing_ || model_->following())
        return;
    if (editor_ && commitFailed_) {
        // The text was refused: the editor stays, and so does its cell.
        setCurrentQuietly(editorIndex_);
        editor_->setFocus();
        return;
    }
    const db::DataSet *set = dataSet();
    if (!current.isValid() || !set || !set->active() || current.row() == set->recNo())
        return;
    const int row = current.row();
    guard([this, row] { moveRow(row); });
    // Where the data set is now: the row asked for, or the one it stayed on.
    syncCurrent();
}

QModelIndex DBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (windowMode_ && current.isValid()) {
        // The rows held are not the list: pages and ends are the data set's.
        db::DataSet *set = dataSet();
        const bool control = modifiers & Qt::ControlModifier;
        bool handled = true;
        switch (cursorAction) {
        case MovePageDown: guard([this] { stepRows(pageRows()); }); break;
        case MovePageUp: guard([this] { stepRows(-pageRows()); }); break;
        case MoveHome:
            if (control)
                guard([set] { set->first(); });
            else
                handled = false;
            break;
        case MoveEnd:
            if (control)
                guard([set] { set->last(); });
            else
                handled = false;
            break;
        default: handled = false; break;
        }
        if (handled)
            return set->recNo() >= 0 ? model_->index(set->recNo(), current.column()) : current;
    }
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    // Tab past the last cell (Shift+Tab before the first) leaves the grid
    // rather than wrapping round to the other end of the data set.
    if (current.isValid() && next.isValid() &&
        ((cursorAction == MoveNext && next.row() < current.row()) ||
         (cursorAction == MovePrevious && next.row() > current.row())))
        return current;
    return next;
}

// --- editing ------------------------------------------------------------------------

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opens = index.isValid() && !editor_ && state() != EditingState &&
                       (model_->flags(index) & Qt::ItemIsEditable) &&
                       (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (!opens)
        return QTableView::edit(index, trigger, event);
    db::DataSet *set = dataSet();
    const int row = index.row();
    const bool ready = guard([this, set, row] {
        if (row != set->recNo())
            moveRow(row);
        // Typing puts the record into edit mode; its rules may refuse.
        if (row == set->recNo() && !set->editing())
            set->edit();
    });
    if (!ready || !set->editing() || row != set->recNo()) {
        syncCurrent();
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

QWidget *DBGrid::createCellEditor(QWidget *parent, const QModelIndex &index)
{
    const db::Field *f = model_->field(index.column());
    QWidget *made = nullptr;
    if (f && f->kind() == db::Field::Kind::Lookup) {
        auto *combo = new LookupCombo(parent);
        combo->setFrame(false);
        combo->setMaxVisibleItems(16);
        guard([combo, f] {
            db::DataSet &catalogue = *f->lookupDataSet;
            catalogue.open();
            catalogue.fetchAll();
            const db::Field &key = catalogue.fieldByName(f->lookupKeyField);
            const db::Field &result = catalogue.fieldByName(f->lookupResultField);
            for (int row = 0; row < catalogue.recordCount(); ++row)
                combo->addItem(result.displayTextAt(row), key.valueAt(row));
        });
        connect(combo, &QComboBox::activated, this, [this, combo] {
            if (!combo->chosenFromList)
                return;
            combo->chosenFromList = false;
            commitData(combo);
            closeEditor(combo, QAbstractItemDelegate::SubmitModelCache);
        });
        made = combo;
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        if (f && f->maxLength() > 0)
            line->setMaxLength(f->maxLength());
        const auto &columns = model_->columns();
        if (index.column() < static_cast<int>(columns.size()))
            line->setAlignment(columns[static_cast<std::size_t>(index.column())].alignment | Qt::AlignVCenter);
        made = line;
    }
    made->installEventFilter(this);
    editor_ = made;
    editorIndex_ = index;
    editorStart_.clear();
    editorLoaded_ = false;
    commitFailed_ = false;
    return made;
}

void DBGrid::loadCellEditor(QWidget *editor)
{
    // Only once: later changes of the row must not undo what is typed.
    if (editor != editor_ || editorLoaded_)
        return;
    editorLoaded_ = true;
    const db::Field *f = model_->field(editorIndex_.column());
    if (!f)
        return;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const db::Field *key = f->keyField();
        const QVariant value = key ? key->value() : QVariant();
        int chosen = -1;
        for (int i = 0; !value.isNull() && i < combo->count(); ++i) {
            if (combo->itemData(i).toString() == value.toString()) {
                chosen = i;
                break;
            }
        }
        combo->setCurrentIndex(chosen);
        editorStart_ = chosen;
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        QString text;
        guard([f, &text] { text = f->editText(); });
        line->setText(text);
        editorStart_ = text;
    }
}

void DBGrid::cellEditorGone(QWidget *editor)
{
    if (editor != editor_)
        return;
    editor_ = nullptr;
    editorIndex_ = QPersistentModelIndex();
    editorStart_.clear();
    editorLoaded_ = false;
    commitFailed_ = false;
}

void DBGrid::writeCellEditor()
{
    db::DataSet *set = dataSet();
    db::Field *f = model_->field(editorIndex_.column());
    if (!editor_ || !set || !set->active() || !f || editorIndex_.row() != set->recNo())
        return;
    if (auto *combo = qobject_cast<QComboBox *>(editor_.data())) {
        const int chosen = combo->currentIndex();
        if (chosen < 0 || chosen == editorStart_.toInt())
            return;
        if (!set->editing())
            set->edit();
        f->setLookupKey(combo->itemData(chosen));
        editorStart_ = chosen;
    } else if (auto *line = qobject_cast<QLineEdit *>(editor_.data())) {
        // An untouched cell writes nothing: a new row stays untouched.
        const QString text = line->text();
        if (text == editorStart_.toString())
            return;
        if (!set->editing())
            set->edit();
        f->setText(text);
        editorStart_ = text;
    }
}

void DBGrid::commitData(QWidget *editor)
{
    // While the error box of a refused text is showing, the editor loses
    // the focus and would be committed again: once is enough.
    if (committing_ || refusingKey_ || editor != editor_)
        return;
    committing_ = true;
    commitFailed_ = !guard([this] { writeCellEditor(); });
    committing_ = false;
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        // Esc: the editor closes unwritten and the row's change is abandoned.
        commitFailed_ = false;
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        guard([this] {
            if (db::DataSet *set = dataSet(); set && set->editing())
                set->cancel();
        });
        return;
    }
    if (editor == editor_ && (committing_ || commitFailed_ || refusingKey_)) {
        // A refused text keeps its editor open for the user to correct.
        if (editor)
            editor->setFocus();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

// --- keys and mouse ----------------------------------------------------------------

bool DBGrid::downFromLastRow()
{
    db::DataSet *set = dataSet();
    if (set->recNo() < set->recordCount() - 1)
        return false; // a row below: the view moves there
    bool handled = true;
    guard([this, set, &handled] {
        const int before = set->recordCount();
        set->fetchMore(kFetchBatch);
        if (set->recordCount() > before) {
            handled = false;
            return;
        }
        if (!model_->canModify())
            return;
        // What is typed in the cell counts as a change of the row.
        if (editor_)
            writeCellEditor();
        if (set->state() == db::DataSetState::Insert && !set->modified())
            return; // the last row is a new one nobody has touched yet
        set->append();
    });
    return handled;
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    db::DataSet *set = dataSet();
    const bool active = set && set->active();
    if (editor_ && isNavigationKey(event->key())) {
        // A key the editor passed on moves away from its cell: what it holds
        // is stored first, once; if refused, the cell and its editor stay.
        commitData(editor_);
        if (commitFailed_) {
            editor_->setFocus();
            event->accept();
            return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Insert:
        if (modifiers == Qt::NoModifier) {
            if (model_->canModify())
                guard([set] { set->insert(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (modifiers == Qt::ControlModifier) {
            if (model_->canModify() && !set->isEmpty())
                guard([set] {
                    if (confirmDelete())
                        set->deleteRecord();
                });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (active && set->editing()) {
            guard([set] { set->cancel(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (modifiers == Qt::NoModifier && active && downFromLastRow()) {
            event->accept();
            return;
        }
        break;
    default: break;
    }

    const QString text = event->text();
    const bool typed = text.size() == 1 && text.front().isPrint() &&
                       !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typed) {
        QTableView::keyPressEvent(event);
        return;
    }
    QChar c = text.front();
    if (onKeyPress && (!guard([this, &c] { onKeyPress(c); }) || c.isNull())) {
        event->accept();
        return;
    }
    if (active && set->isEmpty() && model_->canModify() && model_->columnCount() > 0) {
        // Typing into an empty grid begins its first record, as editing an
        // empty data set does.
        if (!guard([set] { set->edit(); }) || set->isEmpty()) {
            event->accept();
            return;
        }
    }
    // The key starts the editing and reaches the editor, which must not
    // hand it to the hook a second time.
    QKeyEvent changed(QEvent::KeyPress, event->key(), event->modifiers(), QString(c), event->isAutoRepeat(),
                      static_cast<quint16>(event->count()));
    QKeyEvent *passed = c == text.front() ? event : &changed;
    hookedKey_ = passed;
    QTableView::keyPressEvent(passed);
    hookedKey_ = nullptr;
    event->setAccepted(passed->isAccepted());
}

bool DBGrid::filterEditorKey(QWidget *editor, QKeyEvent *event)
{
    const QString text = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // What the column cannot hold is refused before the cell takes it: a
    // paste with the error box, a typed key with a beep and a balloon.
    const db::Field *target = model_->field(editorIndex_.column());
    if (event->matches(QKeySequence::Paste)) {
        const QString pasted = QApplication::clipboard()->text();
        // The error box takes the focus: the editor stays open as it was.
        const QScopedValueRollback<bool> refusing(refusingKey_, true);
        if (!pasted.isEmpty() && !guard([target, &pasted] { refuseUnstorable(target, pasted); }))
            return true;
    } else if (!text.isEmpty() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (keepStorable(editor, target, text) != text)
            return true;
    }
    if (text.size() != 1 || !text.front().isPrint() ||
        (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    QChar c = text.front();
    if (event != hookedKey_ && onKeyPress) {
        if (!guard([this, &c] { onKeyPress(c); }) || c.isNull())
            return true;
    }
    auto *line = qobject_cast<QLineEdit *>(editor);
    const db::Field *f = model_->field(editorIndex_.column());
    if (line && f && f->kind() == db::Field::Kind::Data) {
        const db::EditMask mask(f->editMask);
        const int position = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        if (!mask.isEmpty() && position < mask.length()) {
            // The mask's case and the kind of character each place takes.
            const QChar fitted = mask.transform(position, c);
            if (fitted.isNull()) {
                beep();
                return true;
            }
            c = fitted;
        } else if (mask.isEmpty() && f->isNumeric() && !isNumberCharacter(c)) {
            beep();
            return true;
        }
    }
    if (c == text.front())
        return false;
    if (line) {
        line->insert(QString(c));
    } else {
        QKeyEvent changed(QEvent::KeyPress, event->key(), event->modifiers(), QString(c));
        hookedKey_ = &changed;
        QCoreApplication::sendEvent(editor, &changed);
        hookedKey_ = nullptr;
    }
    return true;
}

bool DBGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor_ && event->type() == QEvent::KeyPress)
        return filterEditorKey(editor_, static_cast<QKeyEvent *>(event));
    return QTableView::eventFilter(watched, event);
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    if (editor_ && commitFailed_) {
        // The refused text is still to be corrected (or abandoned with Esc).
        editor_->setFocus();
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    guard([this] { Q_EMIT doubleClicked(); });
}

void DBGrid::keyboardSearch(const QString &)
{
    // Typing edits; it never jumps to a row starting with the letter.
}

void DBGrid::focusMoved(QWidget *old, QWidget *now)
{
    if (!old || !now)
        return;
    const auto inside = [this](QWidget *w) { return w == this || isAncestorOf(w); };
    // Only a move to another control of the same window counts: a box or a
    // detail window opening over the grid leaves the new row alone.
    if (!inside(old) || inside(now) || now->window() != window() || (editor_ && commitFailed_))
        return;
    db::DataSet *set = dataSet();
    if (set && set->state() == db::DataSetState::Insert && !set->modified())
        guard([set] { set->cancel(); });
}

// --- the whole list ---------------------------------------------------------------------

void DBGrid::followWindowMode()
{
    db::DataSet *set = dataSet();
    if (set != spanSource_) {
        if (spanSource_)
            disconnect(spanSource_, &db::DataSet::rowSpanChanged, this, nullptr);
        spanSource_ = set;
        if (set)
            connect(set, &db::DataSet::rowSpanChanged, this, [this] { showListPosition(); });
    }
    const bool windowMode = set && set->active() && set->readsByKey();
    if (windowMode == windowMode_)
        return;
    windowMode_ = windowMode;
    // The view's own bar would scroll only the rows held.
    setVerticalScrollBarPolicy(windowMode ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    wholeList_->setVisible(windowMode);
    updateGeometries();
}

void DBGrid::showListPosition()
{
    const db::DataSet *set = dataSet();
    if (!windowMode_ || !set || !set->active() || wholeList_->isSliderDown())
        return;
    const db::RowSpan span = set->rowSpan();
    const qint64 count = span.known() ? span.count : set->recordCount();
    const QSignalBlocker quiet(wholeList_);
    wholeList_->setRange(0, static_cast<int>(std::max<qint64>(count - 1, 0)));
    wholeList_->setPageStep(pageRows());
    wholeList_->setSingleStep(1);
    wholeList_->setValue(static_cast<int>(listPosition(*set, span)));
}

int DBGrid::pageRows() const
{
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
}

// Moves the current record by count rows, reading on as the rows held end.
void DBGrid::stepRows(int count)
{
    db::DataSet *set = dataSet();
    if (!set || !set->active() || set->isEmpty())
        return;
    set->checkBrowseMode();
    set->disableControls();
    const auto controls = qScopeGuard([set] { set->enableControls(); });
    while (count != 0) {
        const int from = set->recNo();
        const int to = std::clamp(from + count, 0, set->recordCount() - 1);
        if (to == from)
            break;
        set->moveTo(to); // the rows next to it are read on
        count -= to - from;
    }
}

void DBGrid::wholeListAction(int action)
{
    db::DataSet *set = dataSet();
    if (!set || !set->active())
        return;
    guard([this, set, action] {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: stepRows(1); break;
        case QAbstractSlider::SliderSingleStepSub: stepRows(-1); break;
        case QAbstractSlider::SliderPageStepAdd: stepRows(pageRows()); break;
        case QAbstractSlider::SliderPageStepSub: stepRows(-pageRows()); break;
        case QAbstractSlider::SliderToMinimum: set->first(); break;
        case QAbstractSlider::SliderToMaximum: set->last(); break;
        default: return; // a drag: read where it ends
        }
    });
    // The bar shows where the record went, not where the action pointed.
    wholeList_->setSliderPosition(static_cast<int>(listPosition(*set, set->rowSpan())));
}

void DBGrid::jumpToListPosition()
{
    db::DataSet *set = dataSet();
    if (!windowMode_ || !set || !set->active())
        return;
    const int position = wholeList_->sliderPosition();
    if (position <= wholeList_->minimum()) {
        set->first();
    } else if (position >= wholeList_->maximum()) {
        set->last();
    } else {
        const QVariant key = keyAtPosition(set->rowSpan(), position);
        if (key.isValid())
            set->locateNearest(key);
    }
    showListPosition();
}

void DBGrid::wheelEvent(QWheelEvent *event)
{
    if (!windowMode_) {
        QTableView::wheelEvent(event);
        return;
    }
    // Three rows a notch, as the view would scroll them.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        guard([this, notches] { stepRows(-3 * notches); });
    event->accept();
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!windowMode_)
        return;
    // The whole list's bar takes the place of the view's own, at the right
    // of the rows.
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QMargins margins = viewportMargins();
    if (margins.right() != width)
        setViewportMargins(margins.left(), margins.top(), width, margins.bottom());
    const QRect rows = viewport()->geometry();
    wholeList_->setGeometry(rows.right() + 1, rows.top(), width, rows.height());
}

// --- looks ---------------------------------------------------------------------------

void DBGrid::applyRowHeight()
{
    const int height = fontMetrics().height() + 3;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyRowHeight();
}

bool DBGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTipChange)
        model_->setHint(toolTip());
    return QTableView::event(event);
}

} // namespace ui
