#include "platform/db/DataSet.h"

#include "platform/db/DataSource.h"
#include "platform/db/DatabaseError.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace db {

namespace {

const QString kEmptyDataSet = QStringLiteral("No es posible realizar ésta operación en un DataSet vacío");
const QString kRequired = QStringLiteral("Es necesario que el campo '%1' contenga algún valor");
const QString kInactive = QStringLiteral("No es posible realizar esta operación con el conjunto de datos '%1' cerrado");
const QString kNotEditing = QStringLiteral("El conjunto de datos '%1' no está en modo de edición o inserción");
const QString kUnknownField = QStringLiteral("%1: no se encuentra el campo '%2'");
const QString kDeletedElsewhere = QStringLiteral("Otro puesto de trabajo ha eliminado este registro");
const QString kNotWritten = QStringLiteral("; sus cambios no se han grabado");
const QString kChangedElsewhere =
    QStringLiteral("Otro puesto de trabajo ha modificado este registro y sus cambios no se han grabado.\n\r");
const QString kChangesKept = QStringLiteral(
    "Se muestran los datos guardados con sus cambios encima: revíselos y grabe de nuevo, o cancele para descartarlos");
const QString kChangesDropped = QStringLiteral("Se muestran los datos guardados y sus cambios se han descartado: ");

} // namespace

DataSet::DataSet(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

DataSet::~DataSet()
{
    for (DataSource *source : sources_)
        source->dataSet_ = nullptr;
}

// --- fields ---------------------------------------------------------------

Field &DataSet::addField(const QString &column, const QString &fieldName)
{
    const QString name = fieldName.isEmpty() ? objectName() + column : fieldName;
    auto field = std::make_unique<Field>(*this, name, column, Field::Kind::Data);
    field->index_ = dataFieldCount_++;
    fields_.push_back(std::move(field));
    return *fields_.back();
}

Field &DataSet::addLookupField(const QString &name, const QString &fieldName, const QString &keyField,
                               DataSet &lookupDataSet, const QString &lookupKey, const QString &lookupResult,
                               int size)
{
    auto field = std::make_unique<Field>(*this, name, fieldName, Field::Kind::Lookup);
    field->keyFieldName = keyField;
    field->lookupDataSet = &lookupDataSet;
    field->lookupKeyField = lookupKey;
    field->lookupResultField = lookupResult;
    field->size = size;
    field->dataType = size > 0 ? QMetaType::QString : QMetaType::Double;
    fields_.push_back(std::move(field));
    return *fields_.back();
}

Field &DataSet::addCalculatedField(const QString &name, const QString &fieldName, QMetaType::Type type,
                                   std::function<QVariant(const DataSet &, int)> calculate)
{
    auto field = std::make_unique<Field>(*this, name, fieldName, Field::Kind::Calculated);
    field->dataType = type;
    field->readOnly = true;
    field->calculate = std::move(calculate);
    fields_.push_back(std::move(field));
    return *fields_.back();
}

Field *DataSet::findField(const QString &fieldName) const
{
    for (const auto &field : fields_) {
        if (field->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

Field &DataSet::fieldByName(const QString &fieldName) const
{
    Field *field = findField(fieldName);
    if (!field)
        throw DataError(kUnknownField.arg(objectName(), fieldName));
    return *field;
}

std::vector<Field *> DataSet::dataFields() const
{
    std::vector<Field *> result;
    for (const auto &field : fields_) {
        if (field->kind() == Field::Kind::Data)
            result.push_back(field.get());
    }
    return result;
}

void DataSet::bindColumn(Field &field, int index, QMetaType::Type type, int size, bool fixedChar)
{
    field.index_ = index;
    field.dataType = type;
    field.size = size;
    field.fixedChar = fixedChar;
}

QVariant DataSet::rowValue(const Row &row, const Field &field) const
{
    const auto index = static_cast<std::size_t>(field.index_);
    return row.at(index);
}

void DataSet::setRowValue(Row &row, const Field &field, QVariant value)
{
    row.set(static_cast<std::size_t>(field.index_), std::move(value));
}

void DataSet::storeFieldValue(const Field &field, QVariant value)
{
    setRowValue(buffer_, field, std::move(value));
}

QVariant DataSet::originalValue(const QString &fieldName) const
{
    const Field &field = fieldByName(fieldName);
    return editing() ? rowValue(original_, field) : field.value();
}

// --- rows and position ----------------------------------------------------

const DataSet::Row &DataSet::currentRow() const
{
    static const Row empty;
    if (editing())
        return buffer_;
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size()))
        return empty;
    return rows_[static_cast<std::size_t>(current_)];
}

bool DataSet::isEmpty() const { return rows_.empty(); }

int DataSet::recordCount() const { return static_cast<int>(rows_.size()); }

bool DataSet::fetchMore(int count)
{
    if (!active() || allFetched_)
        return false;
    const auto before = rows_.size();
    if (readsByKey())
        readAfterWindow(count);
    else
        fetchFromCursor(count);
    if (rows_.size() != before)
        notify(DataEvent::LayoutChanged);
    return !allFetched_;
}

// Row by row into the rows held (the hot path of a long list): a record
// appended and not yet posted stays last.
void DataSet::fetchFromCursor(int count)
{
    for (int i = 0; i < count; ++i) {
        Row row(static_cast<std::size_t>(dataFieldCount_));
        if (!fetchRow(row)) {
            allFetched_ = true;
            break;
        }
        const bool appending = state_ == DataSetState::Insert && insertedAt_ == static_cast<int>(rows_.size()) - 1;
        if (appending) {
            rows_.insert(rows_.end() - 1, std::move(row));
            ++insertedAt_;
            ++current_;
        } else {
            rows_.push_back(std::move(row));
        }
    }
}

void DataSet::fetchAll()
{
    while (fetchMore(256)) {
    }
}

bool DataSet::ensureRow(int row)
{
    // fetchMore does nothing on a closed data set: do not wait for it.
    while (active() && row >= static_cast<int>(rows_.size()) && !allFetched_)
        fetchMore(std::max(64, row + 1 - static_cast<int>(rows_.size())));
    return row >= 0 && row < static_cast<int>(rows_.size());
}

void DataSet::resetRows()
{
    rows_.clear();
    buffer_.clear();
    original_.clear();
    current_ = -1;
    insertedAt_ = -1;
    previous_ = -1;
    modified_ = false;
    allFetched_ = false;
    startsAtFirst_ = true;
    lowKey_ = highKey_ = QVariant();
    placedKeys_.clear();
    bof_ = eof_ = true;
}

void DataSet::requireActive() const
{
    if (!active())
        throw DataError(kInactive.arg(objectName()));
}

void DataSet::requireEditing(const Field &field) const
{
    if (!editing())
        throw DataError(kNotEditing.arg(objectName()) + QStringLiteral(" (") + field.fieldName() + QLatin1Char(')'));
}

// The only place the state changes, as the only place it is told: the
// controls hear StateChanged once, and only when the state really changes
// between browsing, editing and inserting. Opening and closing tell
// ActiveChanged instead, from open() and close(), once the rows are in place.
void DataSet::setState(DataSetState state)
{
    if (state == state_)
        return;
    const bool opensOrCloses = state_ == DataSetState::Inactive || state == DataSetState::Inactive;
    state_ = state;
    if (!opensOrCloses)
        notify(DataEvent::StateChanged);
}

// The only place the position settles after a move, an insert, a cancel or
// a delete: the current row, bof and eof (which say how the row was
// reached, so each caller gives them), the controls' scroll notification,
// the event that completes the operation (after insert, after delete, after
// cancel) and after scroll, in this order.
void DataSet::settlePosition(int row, bool bof, bool eof, const Handler &before)
{
    current_ = row;
    bof_ = bof;
    eof_ = eof;
    notify(DataEvent::Scrolled);
    releaseRowChange();
    if (before)
        before(*this);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::notify(DataEvent event, Field *field)
{
    if (controlsDisabled_ > 0 && event != DataEvent::UpdateRecord && event != DataEvent::CheckBrowseMode) {
        // One field's change is told as the record's once controls return.
        if (event == DataEvent::FieldChanged)
            event = DataEvent::RecordChanged;
        heldEvents_ |= 1u << static_cast<unsigned>(event);
        return;
    }
    const std::vector<DataSource *> sources = sources_;
    for (DataSource *source : sources)
        source->deliver(event, field);
}

void DataSet::disableControls()
{
    ++controlsDisabled_;
}

void DataSet::enableControls()
{
    if (controlsDisabled_ == 0 || --controlsDisabled_ > 0)
        return;
    unsigned held = std::exchange(heldEvents_, 0u);
    // A data set closed again has nothing more to tell than that.
    if (!active())
        held &= 1u << static_cast<unsigned>(DataEvent::ActiveChanged);
    std::vector<DataEvent> told;
    for (DataEvent event : {DataEvent::ActiveChanged, DataEvent::StateChanged, DataEvent::LayoutChanged,
                            DataEvent::Scrolled, DataEvent::RecordChanged}) {
        if (held & (1u << static_cast<unsigned>(event)))
            told.push_back(event);
    }
    const auto done = qScopeGuard([this] { moreFollow_ = false; });
    for (std::size_t i = 0; i < told.size(); ++i) {
        moreFollow_ = i + 1 < told.size();
        notify(told[i]);
    }
}

void DataSet::holdForRowChange()
{
    if (holdingRowChange_)
        return;
    holdingRowChange_ = true;
    disableControls();
}

void DataSet::releaseRowChange()
{
    if (!holdingRowChange_)
        return;
    holdingRowChange_ = false;
    enableControls();
}

// --- open and close ---------------------------------------------------------

void DataSet::open()
{
    if (active())
        return;
    for (const auto &field : fields_) {
        if (field->kind() == Field::Kind::Lookup && field->lookupDataSet && field->lookupDataSet != this)
            field->lookupDataSet->open();
    }
    resetRows();
    openCursor();
    setState(DataSetState::Browse);
    try {
        ensureRow(0);
    } catch (...) {
        closeCursor();
        setState(DataSetState::Inactive);
        throw;
    }
    // The first position is not a scroll: ActiveChanged tells the controls
    // everything at once.
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    notify(DataEvent::ActiveChanged);
    if (afterOpen)
        afterOpen(*this);
    if (!rows_.empty() && afterScroll)
        afterScroll(*this);
}

void DataSet::close()
{
    if (!active())
        return;
    // The data set is closed even when the server cannot be told (a lost
    // connection); the failure is reported afterwards.
    std::exception_ptr failure;
    try {
        closeCursor();
    } catch (const platform::Error &) {
        failure = std::current_exception();
    }
    resetRows();
    setState(DataSetState::Inactive);
    notify(DataEvent::ActiveChanged);
    if (failure)
        std::rethrow_exception(failure);
}

// --- moves ------------------------------------------------------------------

void DataSet::checkBrowseMode()
{
    requireActive();
    // Detail data sets settle their own pending edits while this record is
    // still current: a refused detail post leaves both where they were.
    notify(DataEvent::CheckBrowseMode);
    if (!editing())
        return;
    updateRecord();
    if (modified_)
        post();
    else
        cancel(); // untouched: dropped exactly as a cancel drops it
}

void DataSet::first()
{
    checkBrowseMode();
    if (readsByKey() && !startsAtFirst_)
        readEndWindow(WindowRead::First);
    const int row = keepNeighbours(rows_.empty() ? -1 : 0);
    settlePosition(row, true, rows_.empty());
}

void DataSet::last()
{
    checkBrowseMode();
    // Read by key, the last row is asked of the server every time: another
    // workstation may have saved rows after the last one held.
    if (readsByKey())
        readEndWindow(WindowRead::Last);
    else
        fetchAll();
    const int row = keepNeighbours(static_cast<int>(rows_.size()) - 1);
    settlePosition(row, rows_.empty(), true);
}

void DataSet::next()
{
    checkBrowseMode();
    // Past the last row held, read by key: the server is asked for rows
    // saved since by other workstations (one statement).
    if (readsByKey() && allFetched_ && current_ + 1 >= recordCount()) {
        allFetched_ = false;
        if (readAfterWindow(kWindowRows) > 0)
            notify(DataEvent::LayoutChanged);
    }
    if (ensureRow(current_ + 1))
        settlePosition(keepNeighbours(current_ + 1), false, false);
    else
        settlePosition(current_, bof_, true); // a move past the last row
}

void DataSet::prior()
{
    checkBrowseMode();
    current_ = keepNeighbours(current_);
    if (current_ > 0)
        settlePosition(keepNeighbours(current_ - 1), false, false);
    else
        settlePosition(current_, true, eof_); // a move before the first row
}

void DataSet::moveTo(int row)
{
    checkBrowseMode();
    if (!ensureRow(row))
        return;
    row = keepNeighbours(row);
    settlePosition(row, row == 0 && startsAtFirst_, false);
}

bool DataSet::locate(const QString &fieldName, const QVariant &value)
{
    checkBrowseMode();
    const Field &field = fieldByName(fieldName);
    if (readsByKey()) {
        if (&field == windowKey_)
            return locateKey(value);
        QVariant key;
        if (field.kind() == Field::Kind::Data && keyOfMatch(field, value, key))
            return !key.isNull() && locateKey(key);
        return locateByWalking(field, value);
    }
    for (int row = 0; ensureRow(row); ++row) {
        if (sameValue(field.valueAt(row), value)) {
            settlePosition(row, row == 0, false);
            return true;
        }
    }
    return false;
}

QVariant DataSet::lookup(const QString &keyField, const QVariant &key, const QString &resultField)
{
    if (!active() || key.isNull())
        return QVariant();
    const Field &keyColumn = fieldByName(keyField);
    const Field &result = fieldByName(resultField);
    if (readsByKey()) {
        // The rows held, else the row of that key read on its own.
        for (int row = 0; row < recordCount(); ++row) {
            if (sameValue(keyColumn.valueAt(row), key))
                return result.valueAt(row);
        }
        if (&keyColumn != windowKey_ || result.kind() != Field::Kind::Data)
            return QVariant();
        std::vector<Row> read;
        readWindow(WindowRead::From, key, read);
        if (read.empty() || !sameValue(keyOf(read.front()), key))
            return QVariant();
        const QVariant stored = rowValue(read.front(), result);
        return result.fromDatabase ? result.fromDatabase(stored) : stored;
    }
    for (int row = 0; ensureRow(row); ++row) {
        if (sameValue(keyColumn.valueAt(row), key))
            return result.valueAt(row);
    }
    return QVariant();
}

// --- reading by key ---------------------------------------------------------

QVariant DataSet::keyOf(const Row &row) const { return rowValue(row, *windowKey_); }

bool DataSet::placed(const QVariant &key) const
{
    return std::any_of(placedKeys_.begin(), placedKeys_.end(), [&key](const QVariant &k) { return sameValue(k, key); });
}

// Rows read in ascending key order join the window at one end; a record
// posted here and held out of key order is not taken twice, and a record
// appended and not yet posted stays last.
void DataSet::takeRows(std::vector<Row> &&read, bool atFront)
{
    if (!placedKeys_.empty())
        read.erase(std::remove_if(read.begin(), read.end(), [this](const Row &row) { return placed(keyOf(row)); }),
                   read.end());
    const auto count = static_cast<int>(read.size());
    if (count == 0)
        return;
    if (atFront) {
        rows_.insert(rows_.begin(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        for (int *index : {&current_, &insertedAt_, &previous_}) {
            if (*index >= 0)
                *index += count;
        }
        return;
    }
    const bool appending = state_ == DataSetState::Insert && insertedAt_ == static_cast<int>(rows_.size()) - 1;
    const auto at = appending ? rows_.end() - 1 : rows_.end();
    rows_.insert(at, std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    if (appending) {
        insertedAt_ += count;
        current_ += count;
    }
}

int DataSet::readAfterWindow(int count)
{
    const auto before = rows_.size();
    while (static_cast<int>(rows_.size() - before) < count && !allFetched_) {
        std::vector<Row> read;
        // Nothing read yet: the window begins with the first row.
        readWindow(highKey_.isNull() ? WindowRead::First : WindowRead::After, highKey_, read);
        if (static_cast<int>(read.size()) < kWindowRows)
            allFetched_ = true;
        if (read.empty())
            break;
        if (lowKey_.isNull())
            lowKey_ = keyOf(read.front());
        highKey_ = keyOf(read.back());
        takeRows(std::move(read), false);
    }
    return static_cast<int>(rows_.size() - before);
}

int DataSet::readBeforeWindow()
{
    if (startsAtFirst_)
        return 0;
    std::vector<Row> read;
    readWindow(WindowRead::Before, lowKey_, read);
    if (static_cast<int>(read.size()) < kWindowRows)
        startsAtFirst_ = true;
    if (read.empty())
        return 0;
    lowKey_ = keyOf(read.back());
    std::reverse(read.begin(), read.end());
    const auto before = rows_.size();
    takeRows(std::move(read), true);
    return static_cast<int>(rows_.size() - before);
}

// A new window: the rows before a place (read descending) and those from it
// (ascending). Fewer rows than asked for on a side means that side's end.
void DataSet::replaceWindow(std::vector<Row> &&before, std::vector<Row> &&from)
{
    rows_.clear();
    placedKeys_.clear();
    startsAtFirst_ = static_cast<int>(before.size()) < kWindowRows;
    allFetched_ = static_cast<int>(from.size()) < kWindowRows;
    lowKey_ = !before.empty() ? keyOf(before.back()) : !from.empty() ? keyOf(from.front()) : QVariant();
    highKey_ = !from.empty() ? keyOf(from.back()) : !before.empty() ? keyOf(before.front()) : QVariant();
    rows_.reserve(before.size() + from.size());
    rows_.insert(rows_.end(), std::make_move_iterator(before.rbegin()), std::make_move_iterator(before.rend()));
    rows_.insert(rows_.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    // The first row from the place, or the last before it.
    current_ = std::min(static_cast<int>(before.size()), recordCount() - 1);
}

// A new window at the first or the last row, read there directly.
void DataSet::readEndWindow(WindowRead end)
{
    std::vector<Row> read;
    readWindow(end, {}, read);
    if (end == WindowRead::Last)
        replaceWindow(std::move(read), {});
    else
        replaceWindow({}, std::move(read));
    notify(DataEvent::LayoutChanged);
}

// The window around the record of that key, read when it does not hold it;
// false (and nothing changed) when there is no such record.
bool DataSet::windowAround(const QVariant &key)
{
    for (int row = 0; row < recordCount(); ++row) {
        if (sameValue(keyOf(rows_[static_cast<std::size_t>(row)]), key)) {
            current_ = row;
            return true;
        }
    }
    std::vector<Row> from;
    readWindow(WindowRead::From, key, from);
    if (from.empty() || !sameValue(keyOf(from.front()), key))
        return false;
    std::vector<Row> before;
    readWindow(WindowRead::Before, key, before);
    replaceWindow(std::move(before), std::move(from));
    notify(DataEvent::LayoutChanged);
    return true;
}

bool DataSet::locateKey(const QVariant &key)
{
    if (key.isNull() || !windowAround(key))
        return false;
    const int row = keepNeighbours(current_);
    settlePosition(row, row == 0 && startsAtFirst_, false);
    return true;
}

void DataSet::locateNearest(const QVariant &key)
{
    checkBrowseMode();
    if (!readsByKey() || key.isNull())
        return;
    std::vector<Row> from;
    readWindow(WindowRead::From, key, from);
    if (from.empty()) {
        last();
        return;
    }
    const QVariant found = keyOf(from.front());
    std::vector<Row> before;
    readWindow(WindowRead::Before, found, before);
    replaceWindow(std::move(before), std::move(from));
    notify(DataEvent::LayoutChanged);
    const int row = keepNeighbours(current_);
    settlePosition(row, row == 0 && startsAtFirst_, false);
}

bool DataSet::keyOfMatch(const Field &, const QVariant &, QVariant &) { return false; }

// No index to read by: the rows are walked a window at a time from the
// first, as a cursor would go through them; when none matches, the window
// comes back around the record that was current, which stays so.
bool DataSet::locateByWalking(const Field &field, const QVariant &value)
{
    const QVariant start = current_ >= 0 ? keyOf(rows_[static_cast<std::size_t>(current_)]) : QVariant();
    disableControls();
    auto controls = qScopeGuard([this] { enableControls(); });
    if (!startsAtFirst_)
        readEndWindow(WindowRead::First);
    for (;;) {
        for (int row = 0; row < recordCount(); ++row) {
            if (!sameValue(field.valueAt(row), value))
                continue;
            current_ = row;
            row = keepNeighbours(row);
            controls.dismiss();
            enableControls(); // the move is told as any other
            settlePosition(row, row == 0 && startsAtFirst_, false);
            return true;
        }
        if (allFetched_)
            break;
        std::vector<Row> read;
        readWindow(WindowRead::After, highKey_, read);
        replaceWindow({}, std::move(read));
        startsAtFirst_ = false;
        notify(DataEvent::LayoutChanged);
    }
    if (!start.isNull() && !windowAround(start))
        current_ = rows_.empty() ? -1 : 0; // gone meanwhile: read again on the next move
    if (!start.isNull())
        current_ = keepNeighbours(current_);
    return false;
}

// The rows next to `row` are read when the window lacks them, so that the
// window tells whether it is the first or the last; then the window is cut
// back to its capacity around it. Returns the row's index afterwards (the
// current record's index follows the same shifts).
int DataSet::keepNeighbours(int row)
{
    if (!readsByKey() || row < 0)
        return row;
    const auto size = rows_.size();
    bool changed = false;
    if (row + 1 >= static_cast<int>(rows_.size()) && !allFetched_)
        changed = readAfterWindow(kWindowRows) > 0;
    if (row == 0 && !startsAtFirst_) {
        const int added = readBeforeWindow();
        row += added;
        changed = changed || added > 0;
    }
    changed = trimWindow(row) || changed || rows_.size() != size;
    if (changed)
        notify(DataEvent::LayoutChanged);
    return row;
}

// Keeps kWindowCapacity rows centred on `row` (moved to its new index); the
// key bounds become those of the rows kept. Not while a record is edited.
bool DataSet::trimWindow(int &row)
{
    const int size = recordCount();
    if (size <= kWindowCapacity || editing())
        return false;
    const int from = std::clamp(row - kWindowCapacity / 2, 0, size - kWindowCapacity);
    const int to = from + kWindowCapacity;
    // The rows kept in key order nearest each cut give the bounds; a window
    // of only records posted here is not cut.
    int low = from, high = to - 1;
    while (low < to && placed(keyOf(rows_[static_cast<std::size_t>(low)])))
        ++low;
    while (high >= from && placed(keyOf(rows_[static_cast<std::size_t>(high)])))
        --high;
    if (low > high)
        return false;
    const auto forget = [this](int first, int last) {
        for (int i = first; i < last && !placedKeys_.empty(); ++i) {
            const QVariant key = keyOf(rows_[static_cast<std::size_t>(i)]);
            placedKeys_.erase(std::remove_if(placedKeys_.begin(), placedKeys_.end(),
                                             [&key](const QVariant &k) { return sameValue(k, key); }),
                              placedKeys_.end());
        }
    };
    if (to < size) {
        highKey_ = keyOf(rows_[static_cast<std::size_t>(high)]);
        forget(to, size);
        rows_.erase(rows_.begin() + to, rows_.end());
        allFetched_ = false;
    }
    if (from > 0) {
        lowKey_ = keyOf(rows_[static_cast<std::size_t>(low)]);
        forget(0, from);
        rows_.erase(rows_.begin(), rows_.begin() + from);
        startsAtFirst_ = false;
        row -= from;
        current_ = std::max(current_ - from, 0);
    }
    current_ = std::min(current_, recordCount() - 1);
    return true;
}

void DataSet::readWindow(WindowRead, const QVariant &, std::vector<Row> &)
{
    throw DataError(QStringLiteral("El conjunto de datos '%1' no se lee por clave").arg(objectName()));
}

// --- editing ------------------------------------------------------------------

void DataSet::insert() { beginInsert(false); }

void DataSet::append() { beginInsert(true); }

void DataSet::beginInsert(bool atEnd)
{
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    holdForRowChange();
    try {
        if (atEnd)
            fetchAll();
    } catch (...) {
        releaseRowChange();
        throw;
    }
    previous_ = current_;
    const int at = atEnd || current_ < 0 ? static_cast<int>(rows_.size()) : current_;
    buffer_ = Row(static_cast<std::size_t>(dataFieldCount_));
    original_ = buffer_;
    rows_.insert(rows_.begin() + at, buffer_);
    insertedAt_ = at;
    current_ = at;
    setState(DataSetState::Insert);
    try {
        drawKey(buffer_);
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        dropInsertedRecord();
        notify(DataEvent::LayoutChanged);
        notify(DataEvent::Scrolled);
        releaseRowChange();
        throw;
    }
    // Values set by the new-record rules are defaults, not the user's
    // changes: a record left like this is dropped, not posted.
    modified_ = false;
    notify(DataEvent::LayoutChanged);
    // A record begun leaves bof and eof as they were.
    settlePosition(at, bof_, eof_, afterInsert);
}

void DataSet::edit()
{
    requireActive();
    if (editing())
        return;
    if (rows_.empty()) {
        insert();
        return;
    }
    readCurrentAgain();
    if (beforeEdit)
        beforeEdit(*this);
    buffer_ = rows_[static_cast<std::size_t>(current_)];
    original_ = buffer_;
    modified_ = false;
    setState(DataSetState::Edit);
}

std::vector<QVariant> DataSet::recordValues(RecordValues which) const
{
    const Row &row = !editing() ? currentRow() : which == RecordValues::AsRead ? original_ : buffer_;
    std::vector<QVariant> values(static_cast<std::size_t>(dataFieldCount_));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = row.at(i);
    return values;
}

void DataSet::editAsRead(const std::vector<QVariant> &asRead)
{
    edit();
    if (state_ != DataSetState::Edit || asRead.size() != static_cast<std::size_t>(dataFieldCount_))
        return;
    Row row(asRead.size());
    for (std::size_t i = 0; i < asRead.size(); ++i)
        row.set(i, asRead[i]);
    buffer_ = row;
    original_ = std::move(row);
    notify(DataEvent::RecordChanged);
}

void DataSet::updateRecord()
{
    if (editing())
        notify(DataEvent::UpdateRecord);
}

void DataSet::checkRequiredFields() const
{
    for (const auto &field : fields_) {
        if (field->kind() == Field::Kind::Data && field->required && rowValue(buffer_, *field).isNull())
            throw DataError(kRequired.arg(field->fieldName()));
    }
}

void DataSet::readCurrentAgain()
{
    // The edit starts from the record as stored now: the before-edit rules
    // judge it (a lock flag another workstation set), and the post compares
    // with it.
    if (rows_.empty() || current_ < 0)
        return;
    Row &row = rows_[static_cast<std::size_t>(current_)];
    Row stored = row;
    if (!reloadRow(stored)) {
        removeCurrentRow({});
        throw DataError(kDeletedElsewhere);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(dataFieldCount_); ++i) {
        if (!sameValue(stored.at(i), row.at(i))) {
            row = std::move(stored);
            notify(DataEvent::RecordChanged);
            return;
        }
    }
}

// Another workstation changed or deleted the record since it was read, and
// nothing was written. The record is read again. When it is gone it leaves
// the set and the user's changes with it. Otherwise the edit begins again on
// the stored values, judged by the before-edit rules, with the user's
// changes laid over them, to be posted again or cancelled; a rule that
// refuses the stored record drops the changes. The user is told which.
void DataSet::settleConflict()
{
    const Row typed = buffer_;
    const Row read = original_;
    Row stored = rows_[static_cast<std::size_t>(current_)];
    const bool exists = reloadRow(stored);
    buffer_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    if (!exists) {
        removeCurrentRow({});
        throw DataError(kDeletedElsewhere + kNotWritten);
    }
    rows_[static_cast<std::size_t>(current_)] = stored;
    notify(DataEvent::RecordChanged);
    try {
        if (beforeEdit)
            beforeEdit(*this);
    } catch (const platform::Error &refusal) {
        throw DataError(kChangedElsewhere + kChangesDropped + refusal.message());
    }
    buffer_ = stored;
    original_ = stored;
    for (std::size_t i = 0; i < static_cast<std::size_t>(dataFieldCount_); ++i) {
        if (!sameValue(typed.at(i), read.at(i)))
            buffer_.set(i, typed.at(i));
    }
    modified_ = true;
    setState(DataSetState::Edit);
    notify(DataEvent::RecordChanged);
    throw DataError(kChangedElsewhere + kChangesKept);
}

void DataSet::writeWithPostErrorHandler()
{
    try {
        checkRequiredFields();
        if (!writeRecord(state_ == DataSetState::Insert, buffer_, original_))
            settleConflict();
    } catch (const platform::Error &error) {
        PostErrorAction action = PostErrorAction::Fail;
        if (onPostError)
            onPostError(*this, error, action);
        if (action == PostErrorAction::Abort)
            throw platform::Abort();
        throw;
    }
}

void DataSet::post()
{
    requireActive();
    if (!editing())
        return;
    updateRecord();
    if (beforePost)
        beforePost(*this);
    writeWithPostErrorHandler();
    const DataSetState was = state_;
    const Row read = original_;
    const int insertedAt = insertedAt_;
    const bool placedHere = readsByKey() && was == DataSetState::Insert;
    if (placedHere)
        placedKeys_.push_back(keyOf(buffer_));
    rows_[static_cast<std::size_t>(current_)] = buffer_;
    original_ = buffer_;
    buffer_.clear();
    insertedAt_ = -1;
    modified_ = false;
    setState(DataSetState::Browse);
    notify(DataEvent::RecordChanged);
    if (!afterPost)
        return;
    try {
        afterPost(*this);
    } catch (const ConnectionLostError &) {
        // The after-post rules commit the write. Lost on the way, the commit
        // may or may not have reached the server: the edit stays pending as
        // it was, for the reconnection to find out (see PendingEdit).
        if (placedHere)
            placedKeys_.pop_back();
        buffer_ = rows_[static_cast<std::size_t>(current_)];
        if (was == DataSetState::Edit)
            rows_[static_cast<std::size_t>(current_)] = read;
        original_ = read;
        insertedAt_ = insertedAt;
        modified_ = true;
        setState(was);
        notify(DataEvent::RecordChanged);
        throw;
    }
}

void DataSet::dropInsertedRecord()
{
    if (state_ == DataSetState::Insert) {
        rows_.erase(rows_.begin() + insertedAt_);
        current_ = rows_.empty() ? -1 : std::clamp(previous_, 0, static_cast<int>(rows_.size()) - 1);
        insertedAt_ = -1;
    }
    buffer_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    notify(DataEvent::LayoutChanged);
    notify(DataEvent::RecordChanged);
}

void DataSet::cancel()
{
    if (!editing())
        return;
    const bool wasInsert = state_ == DataSetState::Insert;
    if (wasInsert)
        holdForRowChange();
    dropInsertedRecord();
    // The record left behind becomes current again, bof and eof as they were.
    if (wasInsert)
        settlePosition(current_, bof_, eof_, afterCancel);
    else if (afterCancel)
        afterCancel(*this);
}

void DataSet::deleteRecord()
{
    requireActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (rows_.empty())
        throw DataError(kEmptyDataSet);
    if (beforeDelete)
        beforeDelete(*this);
    const Row &stored = state_ == DataSetState::Edit ? original_ : rows_[static_cast<std::size_t>(current_)];
    deleteRow(stored);
    holdForRowChange();
    buffer_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    removeCurrentRow(afterDelete);
}

void DataSet::refreshRecord()
{
    checkBrowseMode();
    if (rows_.empty())
        return;
    Row &row = rows_[static_cast<std::size_t>(current_)];
    if (!reloadRow(row)) {
        removeCurrentRow({});
        return;
    }
    notify(DataEvent::RecordChanged);
}

// The current record leaves the set, deleted here or found deleted by
// another workstation (refresh, edit, post): both settle alike. The next
// record becomes current, or the new last one when it was the last.
void DataSet::removeCurrentRow(const Handler &before)
{
    holdForRowChange();
    try {
        rows_.erase(rows_.begin() + current_);
        ensureRow(current_);
        // The last record held gone: the ones before it are read.
        if (readsByKey() && rows_.empty())
            readBeforeWindow();
        current_ = std::min(current_, static_cast<int>(rows_.size()) - 1);
        current_ = keepNeighbours(current_);
    } catch (...) {
        releaseRowChange();
        throw;
    }
    notify(DataEvent::LayoutChanged);
    settlePosition(current_, current_ <= 0 && startsAtFirst_, rows_.empty(), before);
}

bool DataSet::writeRecord(bool, const Row &, const Row &)
{
    throw DataError(QStringLiteral("El conjunto de datos '%1' es de sólo lectura").arg(objectName()));
}

void DataSet::deleteRow(const Row &)
{
    throw DataError(QStringLiteral("El conjunto de datos '%1' es de sólo lectura").arg(objectName()));
}

bool DataSet::reloadRow(Row &) { return true; }

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    if (aText && bText)
        return a.toString() == b.toString();
    if (aText != bText) {
        // A text key against a number (a code stored as text): compare as text.
        return a.toString() == b.toString();
    }
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

QString stateName(DataSetState state)
{
    switch (state) {
    case DataSetState::Inactive: return QStringLiteral("Inactive");
    case DataSetState::Browse: return QStringLiteral("Browse");
    case DataSetState::Edit: return QStringLiteral("Edit");
    case DataSetState::Insert: return QStringLiteral("Insert");
    }
    return {};
}

} // namespace db
