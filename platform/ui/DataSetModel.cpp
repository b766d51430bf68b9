#include "platform/ui/DataSetModel.h"

#include "platform/db/CallThread.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/EditableDataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

#include <QScopeGuard>

#include <algorithm>

namespace ui {

namespace {

constexpr int kFetchBatch = 64;

} // namespace

class DataSetModel::Link : public db::DataLink {
public:
    explicit Link(DataSetModel &owner) : owner_(owner) {}
    void dataEvent(db::DataEvent event, db::Field *) override { owner_.dataEvent(event); }

private:
    DataSetModel &owner_;
};

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent), link_(std::make_unique<Link>(*this)) {}

DataSetModel::~DataSetModel() = default;

void DataSetModel::setDataSource(db::DataSource *source)
{
    link_->setSource(source);
    dataEvent(db::DataEvent::ActiveChanged);
}

db::DataSource *DataSetModel::dataSource() const { return link_->source(); }

db::DataSet *DataSetModel::dataSet() const { return link_->source() ? link_->source()->dataSet() : nullptr; }

bool DataSetModel::active() const
{
    const db::DataSet *set = dataSet();
    return set && set->active();
}

void DataSetModel::addColumn(const Column &column)
{
    if (configured_.empty() && !shown_.empty()) {
        // The columns made from the fields give way to the configured ones.
        beginResetModel();
        configured_.push_back(column);
        shown_ = configured_;
        endResetModel();
        return;
    }
    const int at = static_cast<int>(configured_.size());
    beginInsertColumns(QModelIndex(), at, at);
    configured_.push_back(column);
    shown_ = configured_;
    endInsertColumns();
}

db::Field *DataSetModel::field(int column) const
{
    const db::DataSet *set = dataSet();
    if (!set || column < 0 || column >= static_cast<int>(shown_.size()))
        return nullptr;
    return set->findField(shown_[static_cast<std::size_t>(column)].fieldName);
}

int DataSetModel::columnOfField(const QString &fieldName) const
{
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void DataSetModel::setReadOnly(bool readOnly)
{
    if (readOnly_ == readOnly)
        return;
    readOnly_ = readOnly;
    if (rows_ > 0 && !shown_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1), {});
}

bool DataSetModel::canModify() const
{
    // Only an editable data set writes its rows back; a query would accept
    // the typing and refuse only at the post.
    return !readOnly_ && active() && dynamic_cast<const db::EditableDataSet *>(dataSet()) != nullptr;
}

bool DataSetModel::canEdit(int column) const
{
    const db::Field *f = field(column);
    if (!f || !canModify() || f->readOnly)
        return false;
    switch (f->kind()) {
    case db::Field::Kind::Data: return true;
    case db::Field::Kind::Lookup: {
        const db::Field *key = f->keyField();
        return key && !key->readOnly && f->lookupDataSet;
    }
    case db::Field::Kind::Calculated: return false;
    }
    return false;
}

DataSetModel::Indicator DataSetModel::indicator(int row) const
{
    const db::DataSet *set = dataSet();
    if (!set || !set->active() || row != set->recNo())
        return Indicator::None;
    switch (set->state()) {
    case db::DataSetState::Edit: return Indicator::Edit;
    case db::DataSetState::Insert: return Indicator::Insert;
    default: return Indicator::Current;
    }
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount())
        return {};
    const Column &column = shown_[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const db::Field *f = field(index.column());
        if (!f || !active())
            return {};
        // Painting must not throw: a lookup that cannot be read shows nothing.
        try {
            return f->displayTextAt(index.row());
        } catch (...) {
            return {};
        }
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    case Qt::ToolTipRole: return hint_.isEmpty() ? QVariant() : QVariant(hint_);
    default: return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row indicator is drawn by the grid's header, without text.
        if (role == Qt::DisplayRole)
            return QString();
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return shown_[static_cast<std::size_t>(section)].title;
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ToolTipRole: return hint_.isEmpty() ? QVariant() : QVariant(hint_);
    default: return {};
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (canEdit(index.column()))
        result |= Qt::ItemIsEditable;
    return result;
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    const db::DataSet *set = dataSet();
    // Not while a call of the data layer waits for the server: the view
    // paints what it holds and asks again later.
    // A data set read by key reads on as its current record moves, and
    // keeps its window of rows: the view does not make it grow.
    return !parent.isValid() && set && set->active() && !set->readsByKey() && !set->allFetched() &&
           !db::callInFlight();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The rows arrive through the data set's layout event.
    guard([this] { dataSet()->fetchMore(kFetchBatch); });
}

void DataSetModel::followColumns()
{
    if (!configured_.empty())
        return;
    std::vector<Column> made;
    if (const db::DataSet *set = dataSet(); set && set->active()) {
        for (const auto &f : set->fields())
            made.push_back({f->fieldName(), f->fieldName(), 64, f->alignment});
    }
    const auto same = [](const Column &a, const Column &b) { return a.fieldName == b.fieldName; };
    if (std::equal(made.begin(), made.end(), shown_.begin(), shown_.end(), same))
        return;
    beginResetModel();
    shown_ = std::move(made);
    rows_ = active() ? dataSet()->recordCount() : 0;
    endResetModel();
}

void DataSetModel::followRows()
{
    const db::DataSet *set = dataSet();
    const int count = set && set->active() ? set->recordCount() : 0;
    if (count > rows_) {
        beginInsertRows(QModelIndex(), rows_, count - 1);
        rows_ = count;
        endInsertRows();
    } else if (count < rows_) {
        beginRemoveRows(QModelIndex(), count, rows_ - 1);
        rows_ = count;
        endRemoveRows();
    }
    // Rows may have been begun, dropped or deleted anywhere, and records
    // read again: every row is told, the view repaints what it shows.
    if (rows_ > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1), {});
    if (rows_ > 0)
        Q_EMIT headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

void DataSetModel::dataEvent(db::DataEvent event)
{
    // Kinds of change told together (an insert, a delete): the last one
    // brings the rows up to date for all, so the view repaints once.
    const db::DataSet *ds = dataSet();
    if (event != db::DataEvent::ActiveChanged && ds && ds->moreNotificationsFollow())
        return;
    following_ = true;
    const auto done = qScopeGuard([this] { following_ = false; });
    switch (event) {
    case db::DataEvent::UpdateRecord:
    case db::DataEvent::CheckBrowseMode:
        break;
    case db::DataEvent::ActiveChanged:
        followColumns();
        followRows();
        break;
    default:
        followRows();
        break;
    }
    following_ = false;
    if (onDataEvent)
        onDataEvent(event);
}

} // namespace ui
