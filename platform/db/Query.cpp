/*
 * Runs a select for a data set, either through one cursor or in windows read by key. Opening
 * prepares the text when it changed, ties each data field to its column and then chooses the way
 * of reading: openCursor executes the select or leaves the rows to later readWindow calls. Either
 * way rows stay packed and Decoder reads them through the prepared select, so the window
 * statements must match it column for column. Parameter values come from the master's fields
 * first, and a master event reopens the query when they differ from the ones last used.
 */
#include "platform/db/Query.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <utility>

namespace db {

namespace {
const QString kUnknownColumn = QStringLiteral("%1: no se encuentra el campo '%2'");
}

Query::Query(const QString &name, Transaction &transaction, QObject *parent)
    : DataSet(name, parent), transaction_(transaction), statement_(transaction)
{
}

Query::~Query() = default;

QString Query::windowSql(WindowRead read) const { return windowStatement(sql, windowKey, read, kWindowRows); }

// Names are kept in upper case, so id and ID are one parameter. An open cursor keeps the values it
// was executed with, while a query read by key binds them again at each window.
void Query::setParam(const QString &name, const QVariant &value) { params_.insert(name.toUpper(), value); }

QVariant Query::param(const QString &name) const { return params_.value(name.toUpper()); }

std::unique_ptr<Query> Query::readingCopy() const
{
    auto copy = std::make_unique<Query>(objectName(), transaction_);
    copy->sql = sql;
    copy->windowKey = windowKey;
    copy->params_ = params_;
    copy->setMasterSource(masterSource());
    for (const auto &field : fields()) {
        Field *made = nullptr;
        switch (field->kind()) {
        case Field::Kind::Data: made = &copy->addField(field->fieldName(), field->name()); break;
        case Field::Kind::Lookup:
            // The call needs a reference, so a lookup without a data set passes the copy itself;
            // the assignment after it puts the null pointer back.
            made = &copy->addLookupField(field->name(), field->fieldName(), field->keyFieldName,
                                         field->lookupDataSet ? *field->lookupDataSet : *copy, field->lookupKeyField,
                                         field->lookupResultField, field->size);
            made->lookupDataSet = field->lookupDataSet;
            break;
        case Field::Kind::Calculated:
            made = &copy->addCalculatedField(field->name(), field->fieldName(), field->dataType, field->calculate);
            break;
        }
        if (field->kind() != Field::Kind::Data)
            made->dataType = field->dataType; // a data field's comes from its column
        made->size = field->size;
        made->displayFormat = field->displayFormat;
        made->editMask = field->editMask;
        made->alignment = field->alignment;
        made->fromDatabase = field->fromDatabase;
    }
    return copy;
}

void Query::setMasterSource(DataSource *master) { masterLink_.setSource(master); }

QVariant Query::currentParamValue(const QString &name) const
{
    const DataSource *master = masterLink_.source();
    if (master && master->dataSet() && master->dataSet()->active()) {
        if (const Field *field = master->dataSet()->findField(name))
            return field->value();
    }
    // A closed master still owns its field names: the parameter is NULL then, not a value set
    // earlier under the same name.
    if (master && master->dataSet() && !master->dataSet()->active() && master->dataSet()->findField(name))
        return QVariant();
    return params_.value(name.toUpper());
}

void Query::bindParams(Statement &statement, const QVariant &key) const
{
    for (const QString &name : statement.paramNames())
        statement.setParam(name, name == kWindowKeyParam ? key : currentParamValue(name));
}

bool Query::prepareWindowReads()
{
    // Both sets are built from sql, so a new text discards them. An empty windowReads_ is what
    // tells openCursor to use one cursor, hence a partly filled one is cleared before giving up.
    windowReads_.clear();
    matches_.clear();
    if (windowKey.isEmpty() || !findField(windowKey) || findField(windowKey)->kind() != Field::Kind::Data)
        return false;
    // readWindow finds a statement by the numeric value of its WindowRead, so this order must be
    // that of the enumerators.
    for (WindowRead read : {WindowRead::First, WindowRead::Last, WindowRead::After, WindowRead::From,
                            WindowRead::Before}) {
        const QString text = windowSql(read);
        if (text.isEmpty()) {
            windowReads_.clear();
            return false;
        }
        auto statement = std::make_unique<Statement>(transaction_);
        statement->prepare(text);
        // Rows are packed and read back with the select's columns.
        bool same = statement->columnCount() == statement_.columnCount();
        for (int i = 0; same && i < statement_.columnCount(); ++i) {
            const ColumnInfo &a = statement->column(i), &b = statement_.column(i);
            same = a.name == b.name && a.type == b.type && a.size == b.size && a.scale == b.scale &&
                   a.fixedLength == b.fixedLength;
        }
        if (!same) {
            windowReads_.clear();
            return false;
        }
        windowReads_.push_back(std::move(statement));
    }
    return true;
}

// Holds the value of each parameter in the select's order, those from setParam included;
// masterChanged compares two such lists.
QVariantList Query::masterValues() const
{
    QVariantList values;
    if (statement_.prepared()) {
        for (const QString &name : statement_.paramNames())
            values.append(currentParamValue(name));
    }
    return values;
}

void Query::openCursor()
{
    const QString text = sql.join(QLatin1Char('\n'));
    if (!statement_.prepared() || text != preparedSql_) {
        preparedSql_.clear();
        statement_.prepare(text);
        // Fields are made only when there are none. They are kept for later openings, so a changed
        // text must still give their columns or the open is refused.
        if (dataFields().empty()) {
            for (int i = 0; i < statement_.columnCount(); ++i)
                addField(statement_.column(i).name);
        }
        columnOfField_.clear();
        boundFields_ = dataFields();
        int index = 0;
        // For a select of ID, NAME, CITY with data fields CITY and ID in that order,
        // columnOfField_ becomes 2, 0: value 0 of a row is read from column 2.
        for (Field *field : boundFields_) {
            const int column = statement_.columnIndex(field->fieldName());
            if (column < 0)
                throw DataError(kUnknownColumn.arg(objectName(), field->fieldName()));
            const ColumnInfo &info = statement_.column(column);
            bindColumn(*field, index++, info.type, info.size, info.fixedLength);
            columnOfField_.push_back(column);
        }
        prepareWindowReads();
        // Only once every field has its column: a field the statement lacks
        // is refused again at the next open rather than read out of bounds.
        preparedSql_ = text;
    }
    lastMasterValues_ = masterValues();
    // Read by key: the data set asks for its windows; the select itself
    // stays prepared only to read their rows back.
    setWindowKey(windowReads_.empty() ? nullptr : findField(windowKey));
    if (readsByKey()) {
        if (countRows)
            startCount();
        return;
    }
    bindParams(statement_);
    statement_.execute();
}

// The statement is closed before returning, so no cursor stays open between windows; the rows keep
// their own packed bytes and do not need it.
void Query::readWindow(WindowRead read, const QVariant &key, std::vector<Row> &rows)
{
    Statement &statement = *windowReads_.at(static_cast<std::size_t>(read));
    bindParams(statement, key);
    statement.execute();
    rows.reserve(static_cast<std::size_t>(kWindowRows));
    while (statement.fetch())
        rows.emplace_back(statement.packRow(), &decoder_, boundFields_.size());
    statement.close();
}

void Query::startCount()
{
    const QString text = countStatement(sql, windowKey);
    if (text.isEmpty())
        return;
    if (!counter_) {
        counter_ = std::make_unique<RowCount>(transaction_.connection());
        connect(counter_.get(), &RowCount::counted, this, &DataSet::rowSpanChanged);
    }
    // Taken now, on this thread: the count runs on another one, which must not read the master's
    // fields.
    QVariantMap values;
    for (const QString &name : statement_.paramNames())
        values.insert(name, currentParamValue(name));
    counter_->start(text, values);
    counting_ = true;
}

RowSpan Query::rowSpan() const { return counting_ && active() ? counter_->span() : RowSpan(); }

RowSpan Query::waitForRowSpan() { return counting_ && active() ? counter_->wait() : RowSpan(); }

// False means the match cannot be asked by statement. True with a null key means it was asked and
// no row matched. The lookup is prepared once per field, and its parameters are bound again at
// each call.
bool Query::keyOfMatch(const Field &field, const QVariant &value, QVariant &key)
{
    auto it = std::find_if(matches_.begin(), matches_.end(),
                           [&field](const auto &m) { return m.first == field.fieldName(); });
    if (it == matches_.end()) {
        // The table's column behind the field: a condition cannot name an alias.
        const int column = statement_.columnIndex(field.fieldName());
        const QString name = column >= 0 ? statement_.column(column).field : QString();
        const QString text = name.isEmpty() ? QString() : matchStatement(sql, windowKey, name);
        if (text.isEmpty())
            return false;
        auto statement = std::make_unique<Statement>(transaction_);
        statement->prepare(text);
        matches_.emplace_back(field.fieldName(), std::move(statement));
        it = matches_.end() - 1;
    }
    Statement &statement = *it->second;
    for (const QString &name : statement.paramNames())
        statement.setParam(name, name == kMatchParam ? value : currentParamValue(name));
    statement.execute();
    key = statement.fetch() ? statement.value(0) : QVariant();
    statement.close();
    return true;
}

bool Query::fetchRow(Row &row)
{
    if (!statement_.fetch())
        return false;
    // The row points at decoder_, so it must not be read once this query is gone.
    row = Row(statement_.packRow(), &decoder_, boundFields_.size());
    return true;
}

void Query::closeCursor()
{
    if (std::exchange(counting_, false))
        counter_->cancel();
    statement_.close();
}

QVariant Query::Decoder::decode(const QByteArray &packed, std::size_t index) const
{
    // As the database holds it: a field's storage transform applies when
    // the field is read.
    return query_.statement_.unpack(packed, query_.columnOfField_[index]);
}

void Query::masterChanged()
{
    if (!active())
        return;
    // With ID as the only parameter, a master edit of another field compares 7 with 7 and nothing
    // is reopened, so the detail's pending edit is kept. A move to record 8 compares 8 with 7: the
    // edit is settled first, because closing would drop it.
    if (masterValues() == lastMasterValues_)
        return;
    checkBrowseMode();
    close();
    open();
}

void Query::MasterLink::dataEvent(DataEvent event, Field *)
{
    switch (event) {
    case DataEvent::CheckBrowseMode:
        if (query_.active())
            query_.checkBrowseMode();
        break;
    case DataEvent::ActiveChanged: {
        // A closing master closes its details without running any of their
        // rules (a pending detail edit is dropped, as closing drops it); an
        // opening one reloads them.
        const DataSet *master = source() ? source()->dataSet() : nullptr;
        if (master && master->active())
            query_.masterChanged();
        else
            query_.close();
        break;
    }
    // RecordChanged counts too, since a parameter takes the master's value while it is still being
    // edited.
    case DataEvent::Scrolled:
    case DataEvent::RecordChanged:
        query_.masterChanged();
        break;
    default:
        break;
    }
}

} // namespace db
