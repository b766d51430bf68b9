#include "platform/db/Query.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/Transaction.h"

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

void Query::setParam(const QString &name, const QVariant &value) { params_.insert(name.toUpper(), value); }

QVariant Query::param(const QString &name) const { return params_.value(name.toUpper()); }

void Query::setMasterSource(DataSource *master) { masterLink_.setSource(master); }

QVariant Query::currentParamValue(const QString &name) const
{
    const DataSource *master = masterLink_.source();
    if (master && master->dataSet() && master->dataSet()->active()) {
        if (const Field *field = master->dataSet()->findField(name))
            return field->value();
    }
    if (master && master->dataSet() && !master->dataSet()->active() && master->dataSet()->findField(name))
        return QVariant();
    return params_.value(name.toUpper());
}

void Query::bindParams()
{
    for (const QString &name : statement_.paramNames())
        statement_.setParam(name, currentParamValue(name));
}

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
        if (dataFields().empty()) {
            for (int i = 0; i < statement_.columnCount(); ++i)
                addField(statement_.column(i).name);
        }
        columnOfField_.clear();
        boundFields_ = dataFields();
        int index = 0;
        for (Field *field : boundFields_) {
            const int column = statement_.columnIndex(field->fieldName());
            if (column < 0)
                throw DataError(kUnknownColumn.arg(objectName(), field->fieldName()));
            const ColumnInfo &info = statement_.column(column);
            bindColumn(*field, index++, info.type, info.size, info.fixedLength);
            columnOfField_.push_back(column);
        }
        // Only once every field has its column: a field the statement lacks
        // is refused again at the next open rather than read out of bounds.
        preparedSql_ = text;
    }
    bindParams();
    lastMasterValues_ = masterValues();
    statement_.execute();
}

bool Query::fetchRow(Row &row)
{
    if (!statement_.fetch())
        return false;
    row = Row(statement_.packRow(), &decoder_, boundFields_.size());
    return true;
}

void Query::closeCursor() { statement_.close(); }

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
    case DataEvent::Scrolled:
    case DataEvent::RecordChanged:
        query_.masterChanged();
        break;
    default:
        break;
    }
}

} // namespace db
