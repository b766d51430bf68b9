/*
 * Runs Firebird statements and moves values between QVariant and the raw message buffers that the
 * server reads and fills. The usual path is prepare, setParam, execute, then fetch followed by
 * value, row or packRow. Preparing describes the input and output messages as slots with types and
 * offsets; executing encodes the parameters into the input buffer, and each row fetched overwrites
 * the output buffer. The state keeps a reference to its transaction, which must outlive the
 * statement. It also keeps the number of the attachment it was prepared on: when the connection
 * has another one, the old handles are dropped and execute prepares the same text again.
 */
#include "platform/db/Statement.h"

#include "platform/db/Connection.h"
#include "platform/db/FirebirdClient.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/Win1252.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <cstring>

namespace db {

using namespace Firebird;

namespace {

// Character set ids as the message metadata gives them. Text with an id not listed here is
// converted as Windows-1252.
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kFractionsPerSecond = 10000; // ISC_TIME units
// Encoding multiplies milliseconds by this and decoding divides: 250 ms is 2500 units. Decoding
// drops what is finer than a millisecond, so 2507 units also read as 250 ms.
constexpr unsigned kFractionsPerMilli = 10;

const QString kUnknownParam = QStringLiteral("El parámetro '%1' no existe en la sentencia");
const QString kNotPrepared = QStringLiteral("La sentencia no está preparada");
const QString kUnsupportedType = QStringLiteral("Tipo de columna no admitido (%1) en '%2'");
const QString kConversion = QStringLiteral("'%1' no es un valor válido para el parámetro '%2'");

// One field of a message (a row or the parameters) as laid out in a buffer.
struct Slot {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    // Place of the null indicator, which is stored apart from the value; while it is set, the
    // bytes at offset have no meaning.
    unsigned nullOffset = 0;
};

// The three members belong together: the offsets in fields hold only for a buffer laid out by the
// same metadata, so describe replaces them all.
struct Message {
    fb::Ref<IMessageMetadata> metadata;
    std::vector<Slot> fields;
    std::vector<unsigned char> buffer;

    void describe(IMessageMetadata *meta, ThrowStatusWrapper *status)
    {
        metadata.reset(meta);
        const unsigned count = meta->getCount(status);
        fields.assign(count, Slot{});
        for (unsigned i = 0; i < count; ++i) {
            Slot &s = fields[i];
            s.type = meta->getType(status, i);
            s.subType = meta->getSubType(status, i);
            s.scale = meta->getScale(status, i);
            s.length = meta->getLength(status, i);
            s.charset = meta->getCharSet(status, i);
            s.offset = meta->getOffset(status, i);
            s.nullOffset = meta->getNullOffset(status, i);
        }
        // Sized by the metadata rather than by adding up the slots, as the message also holds null
        // indicators and alignment gaps. It may end up empty, which execute passes on as a null
        // pointer.
        buffer.assign(meta->getMessageLength(status), 0);
    }

    bool isNull(const Slot &s) const
    {
        short flag;
        std::memcpy(&flag, buffer.data() + s.nullOffset, sizeof flag);
        return flag != 0;
    }
    void setNull(const Slot &s, bool null)
    {
        // Null is written as -1, while isNull takes anything but 0 as null.
        const short flag = null ? -1 : 0;
        std::memcpy(buffer.data() + s.nullOffset, &flag, sizeof flag);
    }
    template <typename T>
    T read(const Slot &s) const
    {
        T v;
        std::memcpy(&v, buffer.data() + s.offset, sizeof v);
        return v;
    }
    // T decides how many bytes are written at the slot's offset, so it has to be the type that
    // matches s.type.
    template <typename T>
    void write(const Slot &s, T v)
    {
        std::memcpy(buffer.data() + s.offset, &v, sizeof v);
    }
};

// Used to turn a length in bytes into characters: a UTF-8 column of 80 bytes holds 20 characters,
// at 4 bytes each.
unsigned bytesPerChar(unsigned charset)
{
    switch (charset) {
    case kCharsetUnicodeFss: return 3;
    case kCharsetUtf8: return 4;
    default: return 1;
    }
}

// The length is in bytes, not characters. OCTETS holds binary data, so it comes back as a
// QByteArray with no conversion.
QVariant decodeText(const char *data, unsigned length, unsigned charset)
{
    if (charset == kCharsetOctets)
        return QByteArray(data, static_cast<qsizetype>(length));
    if (charset == kCharsetUtf8 || charset == kCharsetUnicodeFss)
        return QString::fromUtf8(data, static_cast<qsizetype>(length));
    return win1252::decode(data, static_cast<qsizetype>(length));
}

QDate decodeDate(ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    fb::util()->decodeDate(date, &y, &m, &d);
    return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

QTime decodeTime(ISC_TIME time)
{
    unsigned h = 0, m = 0, s = 0, f = 0;
    fb::util()->decodeTime(time, &h, &m, &s, &f);
    return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s),
                 static_cast<int>(f / kFractionsPerMilli));
}

ISC_DATE encodeDate(QDate date)
{
    return fb::util()->encodeDate(static_cast<unsigned>(date.year()), static_cast<unsigned>(date.month()),
                                  static_cast<unsigned>(date.day()));
}

ISC_TIME encodeTime(QTime time)
{
    return fb::util()->encodeTime(static_cast<unsigned>(time.hour()), static_cast<unsigned>(time.minute()),
                                  static_cast<unsigned>(time.second()),
                                  static_cast<unsigned>(time.msec()) * kFractionsPerMilli);
}

// The scale is the power of ten to apply, negative for decimals: raw 12345 with scale -2 gives
// 123.45.
double scaled(qint64 raw, int scale) { return static_cast<double>(raw) * std::pow(10.0, scale); }

// Rows of one statement share few distinct dates (a day's installations),
// and building a local date-time is costly (the time zone is consulted each
// time): each distinct timestamp is built once per statement.
struct TimestampCache {
    // Bounds the memory used when nearly every row has a different timestamp. On reaching it the
    // whole cache is emptied and fills again, which costs only rebuilding values.
    static constexpr qsizetype kMaxEntries = 4096;
    QHash<quint64, QDateTime> values;
};

// Copies the bytes instead of casting the pointer, because a packed row sets values back to back:
// an integer that follows a three-letter VARCHAR may start at an odd address.
template <typename T>
T readAt(const char *data)
{
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

// A non-null value laid out as in a message buffer (also in a packed row).
QVariant decodeAt(const char *data, const Slot &s, TimestampCache &cache)
{
    switch (s.type) {
    // A VARCHAR starts with its length in two bytes, and the text follows; bytes after that length
    // are leftovers and are not read.
    case SQL_VARYING: {
        const auto length = readAt<unsigned short>(data);
        return decodeText(data + sizeof length, length, s.charset);
    }
    case SQL_TEXT:
        // A CHAR has no length prefix, so its whole declared length is decoded, padding included.
        return decodeText(data, s.length, s.charset);
    case SQL_SHORT:
        // Unscaled integers stay integers and scaled ones become double. metaTypeOf makes the same
        // choice, so the declared column type and the value agree.
        return s.scale == 0 ? QVariant(int(readAt<short>(data))) : QVariant(scaled(readAt<short>(data), s.scale));
    case SQL_LONG:
        return s.scale == 0 ? QVariant(readAt<qint32>(data)) : QVariant(scaled(readAt<qint32>(data), s.scale));
    case SQL_INT64:
        return s.scale == 0 ? QVariant(readAt<qint64>(data)) : QVariant(scaled(readAt<qint64>(data), s.scale));
    case SQL_FLOAT:
        return double(readAt<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return readAt<double>(data);
    case SQL_TYPE_DATE:
        return decodeDate(readAt<ISC_DATE>(data));
    case SQL_TYPE_TIME:
        return decodeTime(readAt<ISC_TIME>(data));
    case SQL_TIMESTAMP: {
        const auto ts = readAt<ISC_TIMESTAMP>(data);
        // The date fills the upper 32 bits and the time the lower 32, so two different timestamps
        // cannot share a key.
        const quint64 key = (quint64(quint32(ts.timestamp_date)) << 32) | quint32(ts.timestamp_time);
        if (const auto found = cache.values.constFind(key); found != cache.values.cend())
            return *found;
        if (cache.values.size() >= TimestampCache::kMaxEntries)
            cache.values.clear();
        const QDateTime value(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
        cache.values.insert(key, value);
        return value;
    }
    case SQL_BOOLEAN:
        return readAt<FB_BOOLEAN>(data) != FB_FALSE;
    default:
        // Not reached for result columns: describeColumns refuses the types missing from this
        // switch when the statement is prepared.
        return QVariant();
    }
}

QVariant decode(const Message &m, const Slot &s, TimestampCache &cache)
{
    // The null indicator has to be looked at first, since the value bytes of a null field may hold
    // anything.
    if (m.isNull(s))
        return QVariant();
    return decodeAt(reinterpret_cast<const char *>(m.buffer.data() + s.offset), s, cache);
}

// The bytes a value takes in a message: a VARCHAR only as long as its text.
unsigned usedLength(const Message &m, const Slot &s)
{
    if (s.type == SQL_VARYING)
        return sizeof(unsigned short) + readAt<unsigned short>(reinterpret_cast<const char *>(m.buffer.data() + s.offset));
    return s.length;
}

// Cannot be mistaken for a real offset, which would need a row of almost 4 GB. Zero is no real
// offset either, as the offset table comes first, but this value stands out more.
constexpr quint32 kNullOffset = 0xFFFFFFFFu;

// Has to cover the same types as decodeAt and give the type that function returns. A type added to
// one switch must be added to the other; UnknownType makes prepare fail.
QMetaType::Type metaTypeOf(const Slot &s)
{
    switch (s.type) {
    case SQL_VARYING:
    case SQL_TEXT:
        return s.charset == kCharsetOctets ? QMetaType::QByteArray : QMetaType::QString;
    case SQL_SHORT:
    case SQL_LONG:
        return s.scale == 0 ? QMetaType::Int : QMetaType::Double;
    case SQL_INT64:
        return s.scale == 0 ? QMetaType::LongLong : QMetaType::Double;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QMetaType::Double;
    case SQL_TYPE_DATE: return QMetaType::QDate;
    case SQL_TYPE_TIME: return QMetaType::QTime;
    case SQL_TIMESTAMP: return QMetaType::QDateTime;
    case SQL_BOOLEAN: return QMetaType::Bool;
    default: return QMetaType::UnknownType;
    }
}

// A QByteArray goes out byte for byte whatever the character set. Other values pass through
// toString first, so the number 15 bound to a text parameter is sent as "15".
QByteArray encodeText(const QVariant &value, unsigned charset)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (charset == kCharsetUtf8 || charset == kCharsetUnicodeFss)
        return value.toString().toUtf8();
    return win1252::encode(value.toString());
}

// A plain date counts as midnight of that day, so it can be bound to a timestamp parameter.
QDateTime toDateTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    return value.toDateTime();
}

} // namespace

struct Statement::State {
    explicit State(Transaction &t) : transaction(t) {}

    Transaction &transaction;
    QString sql;
    sql::PositionalStatement positional;
    // Shorter than positional.placeholders when a name is repeated: placeholders D, H, D give
    // names D, H, and both D slots take the same value.
    QStringList names;            // distinct parameter names
    std::vector<QVariant> values; // one per distinct name
    fb::Ref<IStatement> statement;
    unsigned type = 0;
    Message input;
    Message output;
    std::vector<ColumnInfo> columns;
    fb::Ref<IResultSet> cursor;
    quint64 attachmentNumber = 0; // the attachment it was prepared on
    // True while the output buffer holds a row that value may read: after a successful fetch, or
    // after a statement other than a SELECT has run and has output columns.
    bool hasRow = false;
    fb::Status fetchStatus;
    // Mutable because value and unpack are const and still add entries. It can outlive a new
    // prepare, since a key depends only on the timestamp.
    mutable TimestampCache timestamps;

    // Upper-cases the name because toPositional stores names that way; gives -1 when the statement
    // has no such parameter.
    int nameIndex(const QString &name) const { return static_cast<int>(names.indexOf(name.toUpper())); }

    // Prepared on an attachment that is gone (the connection was made again).
    bool stale() const { return attachmentNumber != transaction.connection().attachmentNumber(); }

    void requirePrepared() const
    {
        if (!statement)
            throw DatabaseError(kNotPrepared);
    }

    void describeColumns(ThrowStatusWrapper *status)
    {
        IMessageMetadata *meta = output.metadata.get();
        columns.clear();
        columns.reserve(output.fields.size());
        for (unsigned i = 0; i < output.fields.size(); ++i) {
            const Slot &s = output.fields[i];
            ColumnInfo c;
            c.name = QString::fromUtf8(meta->getAlias(status, i));
            c.field = QString::fromUtf8(meta->getField(status, i));
            c.relation = QString::fromUtf8(meta->getRelation(status, i));
            c.type = metaTypeOf(s);
            // The server gives lengths in bytes, so text is divided by the width of a character:
            // VARCHAR(20) in UTF-8 arrives as 80 and is reported as 20.
            c.size = static_cast<int>(s.type == SQL_VARYING || s.type == SQL_TEXT ? s.length / bytesPerChar(s.charset)
                                                                                   : s.length);
            c.scale = s.scale;
            c.nullable = meta->isNullable(status, i);
            c.fixedLength = s.type == SQL_TEXT;
            // Thrown while prepare is still running, before it stores the new statement, so a
            // result with such a column leaves the object unprepared.
            if (c.type == QMetaType::UnknownType)
                throw DatabaseError(kUnsupportedType.arg(s.type).arg(c.name));
            columns.push_back(std::move(c));
        }
    }

    // Text longer than the parameter's declared size gets a wider slot, so
    // that the server, not the client, judges whether it fits the column.
    void widenTextSlots(ThrowStatusWrapper *status, const std::vector<QByteArray> &texts)
    {
        // Made at the first text that is too long; when every text fits, the metadata and the
        // buffer stay as they are.
        fb::Ref<IMetadataBuilder> builder;
        for (std::size_t i = 0; i < input.fields.size(); ++i) {
            const Slot &s = input.fields[i];
            if (s.type != SQL_VARYING && s.type != SQL_TEXT)
                continue;
            if (static_cast<unsigned>(texts[i].size()) <= s.length)
                continue;
            if (!builder)
                builder.reset(input.metadata->getBuilder(status));
            // A CHAR slot also becomes VARCHAR, so that the text travels with its real length
            // instead of being padded.
            builder->setType(status, static_cast<unsigned>(i), SQL_VARYING);
            builder->setLength(status, static_cast<unsigned>(i), static_cast<unsigned>(texts[i].size()));
        }
        // A longer slot shifts those after it, so offsets and buffer are taken anew from the
        // changed metadata. The wider slots remain for later runs, until the next prepare.
        if (builder)
            input.describe(builder->getMetadata(status), status);
    }

    // Works in two passes: the first encodes the texts, whose byte lengths decide whether slots
    // must grow, and the second writes the values. Writing in the first pass would use offsets and
    // a buffer that widening may replace.
    void bindParameters(ThrowStatusWrapper *status)
    {
        const auto count = input.fields.size();
        std::vector<QByteArray> texts(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Slot &s = input.fields[i];
            const QVariant &v = values[static_cast<std::size_t>(nameIndex(positional.placeholders[i]))];
            if ((s.type == SQL_VARYING || s.type == SQL_TEXT) && !v.isNull())
                texts[i] = encodeText(v, s.charset);
        }
        widenTextSlots(status, texts);
        // Clears what an earlier run left, so null fields and the unused tail of a VARCHAR go out
        // as zeros.
        std::fill(input.buffer.begin(), input.buffer.end(), 0);
        for (std::size_t i = 0; i < count; ++i) {
            const Slot &s = input.fields[i];
            const QString &name = positional.placeholders[i];
            const QVariant &v = values[static_cast<std::size_t>(nameIndex(name))];
            input.setNull(s, v.isNull());
            if (!v.isNull())
                encodeValue(s, v, texts[i], name);
        }
    }

    // Expects a value that is not null and, for text slots, the bytes already encoded by
    // bindParameters after the slots were widened to hold them.
    void encodeValue(const Slot &s, const QVariant &v, const QByteArray &text, const QString &name)
    {
        bool ok = true;
        auto *data = reinterpret_cast<char *>(input.buffer.data() + s.offset);
        // The tag argument only carries the integer type. With scale -2, 123.45 is multiplied by
        // 100 and stored as 12345; rounding is needed because the product in floating point may
        // fall just under the whole number, and a plain cast would drop one unit.
        auto exact = [&](auto tag) {
            using T = decltype(tag);
            const double number = v.toDouble(&ok) * std::pow(10.0, -s.scale);
            input.write<T>(s, static_cast<T>(std::llround(number)));
        };
        switch (s.type) {
        case SQL_VARYING: {
            const auto length = static_cast<unsigned short>(text.size());
            std::memcpy(data, &length, sizeof length);
            std::memcpy(data + sizeof length, text.constData(), static_cast<std::size_t>(text.size()));
            break;
        }
        case SQL_TEXT:
            // A CHAR slot must be filled to its full length, so it is blanked before the text is
            // laid over it. The text fits, as a longer one has had its slot turned into VARCHAR.
            std::memset(data, ' ', s.length);
            std::memcpy(data, text.constData(), static_cast<std::size_t>(text.size()));
            break;
        case SQL_SHORT: exact(short()); break;
        case SQL_LONG: exact(qint32()); break;
        case SQL_INT64:
            // Unscaled 64-bit values do not go through double, which cannot hold every integer
            // above 2^53 exactly; a large key would change.
            if (s.scale == 0)
                input.write<qint64>(s, v.toLongLong(&ok));
            else
                exact(qint64());
            break;
        case SQL_FLOAT: input.write<float>(s, static_cast<float>(v.toDouble(&ok))); break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: input.write<double>(s, v.toDouble(&ok)); break;
        case SQL_TYPE_DATE: {
            // A date-time bound to a DATE parameter loses its time of day here.
            const QDate date = toDateTime(v).date();
            ok = date.isValid();
            if (ok)
                input.write<ISC_DATE>(s, encodeDate(date));
            break;
        }
        case SQL_TYPE_TIME: {
            const QTime time = v.toTime();
            ok = time.isValid();
            if (ok)
                input.write<ISC_TIME>(s, encodeTime(time));
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime when = toDateTime(v);
            ok = when.isValid();
            if (ok)
                input.write<ISC_TIMESTAMP>(s, ISC_TIMESTAMP{encodeDate(when.date()), encodeTime(when.time())});
            break;
        }
        case SQL_BOOLEAN: input.write<FB_BOOLEAN>(s, v.toBool() ? FB_TRUE : FB_FALSE); break;
        default:
            throw DatabaseError(kUnsupportedType.arg(s.type).arg(name));
        }
        // One check for the conversions above: a number that does not parse or an invalid date or
        // time stops the run before anything is sent to the server.
        if (!ok)
            throw DatabaseError(kConversion.arg(v.toString(), name));
    }
};

Statement::Statement(Transaction &transaction) : d(std::make_unique<State>(transaction)) {}

// Closing and freeing have separate try blocks, so a failed close does not keep the statement from
// being freed. Errors end here because an exception leaving a destructor would terminate the
// program.
Statement::~Statement()
{
    try {
        close();
    } catch (const DatabaseError &) {
    }
    try {
        // One of an attachment that is gone is only let go.
        if (d->statement && !d->stale()) {
            fb::call([&](ThrowStatusWrapper *status) { d->statement->free(status); });
            d->statement.release(); // free released it
        }
    } catch (const DatabaseError &) {
    }
}

// Drops the previous statement and its parameter values; the new parameters start as invalid
// QVariants, that is NULL, so setParam has to come after this call.
void Statement::prepare(const QString &sql)
{
    // The open cursor belongs to the statement about to be dropped, so it is closed first.
    close();
    d->statement.reset();
    d->sql = sql;
    d->positional = sql::toPositional(sql);
    d->names.clear();
    for (const QString &name : std::as_const(d->positional.placeholders)) {
        if (!d->names.contains(name))
            d->names.append(name);
    }
    d->values.assign(static_cast<std::size_t>(d->names.size()), QVariant());

    const QByteArray text = win1252::encode(d->positional.text);
    IAttachment *attachment = d->transaction.connection().attachment();
    ITransaction *transaction = d->transaction.handle();
    const int dialect = d->transaction.connection().sqlDialect;
    fb::call([&](ThrowStatusWrapper *status) {
        // Held in a local until both messages are described and stored in the state last. If any
        // step throws, d->statement stays empty and prepared() is false.
        fb::Ref<IStatement> statement(attachment->prepare(status, transaction, 0, text.constData(),
                                                          static_cast<unsigned>(dialect),
                                                          IStatement::PREPARE_PREFETCH_METADATA));
        d->type = statement->getType(status);
        d->input.describe(statement->getInputMetadata(status), status);
        d->output.describe(statement->getOutputMetadata(status), status);
        d->describeColumns(status);
        d->statement = std::move(statement);
    });
    d->attachmentNumber = d->transaction.connection().attachmentNumber();
}

void Statement::prepareAgainWhenStale()
{
    if (!d->statement || !d->stale())
        return;
    // Prepared on an attachment that is gone (the connection was made
    // again): its handles are let go unused, and the same text prepared on
    // the new one, with the values set for its parameters.
    d->cursor.reset();
    d->statement.reset();
    // Copied because prepare resets the values. They can be put back by position, since the same
    // text yields the same names in the same order.
    const std::vector<QVariant> values = d->values;
    prepare(d->sql);
    d->values = values;
}

bool Statement::prepared() const { return static_cast<bool>(d->statement); }

QString Statement::sql() const { return d->sql; }

QStringList Statement::paramNames() const { return d->names; }

bool Statement::hasParam(const QString &name) const { return d->nameIndex(name) >= 0; }

void Statement::setParam(const QString &name, const QVariant &value)
{
    const int index = d->nameIndex(name);
    if (index < 0)
        throw DatabaseError(kUnknownParam.arg(name));
    d->values[static_cast<std::size_t>(index)] = value;
}

// Unlike setParam, which throws, an unknown name gives an invalid QVariant here, the same as a
// parameter not yet set.
QVariant Statement::param(const QString &name) const
{
    const int index = d->nameIndex(name);
    return index < 0 ? QVariant() : d->values[static_cast<std::size_t>(index)];
}

bool Statement::isSelect() const
{
    return d->type == isc_info_sql_stmt_select || d->type == isc_info_sql_stmt_select_for_upd;
}

void Statement::execute()
{
    d->requirePrepared();
    // Comes before binding and opening the cursor, which need handles and message layouts of the
    // current attachment.
    prepareAgainWhenStale();
    close();
    d->hasRow = false; // a failed run leaves no stale output behind
    ITransaction *transaction = d->transaction.handle();
    fb::call([&](ThrowStatusWrapper *status) {
        d->bindParameters(status);
        void *in = d->input.buffer.empty() ? nullptr : d->input.buffer.data();
        // A SELECT only opens its cursor here, so there is no current row until the first fetch.
        if (isSelect()) {
            d->cursor.reset(d->statement->openCursor(status, transaction, d->input.metadata.get(), in,
                                                     d->output.metadata.get(), 0));
        } else {
            void *out = d->output.buffer.empty() ? nullptr : d->output.buffer.data();
            d->statement->execute(status, transaction, d->input.metadata.get(), in, d->output.metadata.get(),
                                  out);
            // Reached only if the run did not throw. The row, if there is one, is already in the
            // output buffer and is read with value, without a fetch.
            d->hasRow = !d->output.fields.empty();
        }
    });
}

quint64 Statement::affectedRows() const
{
    d->requirePrepared();
    return fb::call([&](ThrowStatusWrapper *status) { return d->statement->getAffectedRecords(status); });
}

bool Statement::fetch()
{
    // With no cursor this is a plain false and not an error. It also drops the row kept by a
    // statement such as EXECUTE PROCEDURE, so fetch must not be called before reading that row.
    if (!d->cursor) {
        d->hasRow = false;
        return false;
    }
    const int result = fb::callHere(d->fetchStatus, [&](ThrowStatusWrapper *status) {
        return d->cursor->fetchNext(status, d->output.buffer.data());
    });
    d->hasRow = result == IStatus::RESULT_OK;
    // The cursor is closed as soon as the rows run out, so further calls take the branch above and
    // return false again.
    if (!d->hasRow)
        close();
    return d->hasRow;
}

bool Statement::cursorOpen() const { return static_cast<bool>(d->cursor); }

// Does nothing without an open cursor, so it may be called repeatedly. It leaves hasRow alone: the
// last row fetched can still be read afterwards.
void Statement::close()
{
    if (!d->cursor)
        return;
    if (d->stale()) {
        d->cursor.reset(); // of an attachment that is gone
        return;
    }
    // Moved out of the state before the call, so that the statement counts as closed even if the
    // server reports an error and no later call tries this cursor again.
    fb::Ref<IResultSet> cursor(d->cursor.release());
    fb::call([&](ThrowStatusWrapper *status) { cursor->close(status); });
    cursor.release(); // close released it
}

int Statement::columnCount() const { return static_cast<int>(d->columns.size()); }

// An index out of range throws std::out_of_range, whereas value gives an invalid QVariant for it.
const ColumnInfo &Statement::column(int index) const { return d->columns.at(static_cast<std::size_t>(index)); }

// When several columns share an alias, the first one is found; the others can be reached only by
// index.
int Statement::columnIndex(const QString &name) const
{
    for (std::size_t i = 0; i < d->columns.size(); ++i) {
        if (d->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QVariant Statement::value(int index) const
{
    if (!d->hasRow || index < 0 || index >= columnCount())
        return QVariant();
    return decode(d->output, d->output.fields[static_cast<std::size_t>(index)], d->timestamps);
}

// An absent column gives index -1, which the other overload answers with an invalid QVariant, just
// like a NULL.
QVariant Statement::value(const QString &name) const { return value(columnIndex(name)); }

// A packed row: one offset per column (kNullOffset for NULL), then each
// value as the message holds it, a VARCHAR cut to its text.
QByteArray Statement::packRow() const
{
    // Needs a current row, as it copies from the output buffer. For an INTEGER, a NULL and a
    // VARCHAR "Ana", the table takes 12 bytes and holds 12, kNullOffset and 16; the values take 4
    // and 2 + 3 bytes, 21 in all.
    const auto &fields = d->output.fields;
    const auto count = fields.size();
    qsizetype size = static_cast<qsizetype>(count * sizeof(quint32));
    for (const Slot &s : fields) {
        if (!d->output.isNull(s))
            size += usedLength(d->output, s);
    }
    // Left uninitialized because the loop below fills every byte: the sizes were added up with the
    // same null test and the same usedLength.
    QByteArray packed(size, Qt::Uninitialized);
    char *out = packed.data();
    auto offset = static_cast<quint32>(count * sizeof(quint32));
    for (std::size_t i = 0; i < count; ++i) {
        const Slot &s = fields[i];
        quint32 at = kNullOffset;
        if (!d->output.isNull(s)) {
            at = offset;
            const unsigned length = usedLength(d->output, s);
            std::memcpy(out + offset, d->output.buffer.data() + s.offset, length);
            offset += length;
        }
        std::memcpy(out + i * sizeof(quint32), &at, sizeof at);
    }
    return packed;
}

// The packed bytes carry no types; these come from the slots of this statement, so preparing other
// text would change how old rows are read. The current row is not used, and rows stay readable
// after the cursor has moved on or closed.
QVariant Statement::unpack(const QByteArray &packed, int index) const
{
    if (index < 0 || index >= columnCount())
        return QVariant();
    const auto at = readAt<quint32>(packed.constData() + static_cast<std::size_t>(index) * sizeof(quint32));
    if (at == kNullOffset)
        return QVariant();
    return decodeAt(packed.constData() + at, d->output.fields[static_cast<std::size_t>(index)], d->timestamps);
}

QVariantList Statement::row() const
{
    QVariantList values;
    values.reserve(columnCount());
    for (int i = 0; i < columnCount(); ++i)
        values.append(value(i));
    return values;
}

namespace {

// A key that is not a parameter of the statement makes setParam throw before anything is executed.
// Parameters missing from the map stay NULL.
void run(Statement &statement, const QString &sql, const QVariantMap &params)
{
    statement.prepare(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        statement.setParam(it.key(), it.value());
    statement.execute();
}

} // namespace

QVariant selectValue(Transaction &transaction, const QString &sql, const QVariantMap &params)
{
    Statement statement(transaction);
    run(statement, sql, params);
    // Only a SELECT is fetched: other statements have their row already, and a fetch would discard
    // it. Rows after the first are not read, and the destructor closes the cursor.
    if (statement.isSelect() && !statement.fetch())
        return QVariant();
    return statement.value(0);
}

// The transaction is neither committed nor rolled back here; that stays with the caller.
void executeSql(Transaction &transaction, const QString &sql, const QVariantMap &params)
{
    Statement statement(transaction);
    run(statement, sql, params);
}

} // namespace db
