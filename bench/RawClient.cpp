/*
 * Turns Firebird calls into typed reads and writes on flat message buffers. A Session must be
 * attached and have a transaction before a Statement is built on it, since preparing uses both.
 * The Statement then records where each parameter and column lies in its two buffers; setters
 * write the input buffer, fetch() overwrites the output buffer row by row, and the readers decode
 * whatever row is there. All calls of a session and its statements report through the session's
 * one status object, which throws on failure, so statements must be destroyed before their
 * session.
 */
#include "bench/RawClient.h"

#include <QDateTime>

#include <array>
#include <cstring>
#include <stdexcept>

namespace raw {

using namespace Firebird;

namespace {

// The function-local static asks the client library for its entry point once and returns the same
// pointer afterwards.
IMaster *master()
{
    static IMaster *const instance = fb_get_master_interface();
    return instance;
}

} // namespace

// formatStatus is told the buffer's size, so a longer message is cut to fit the 2048 bytes.
std::string errorText(const FbException &error)
{
    std::array<char, 2048> buffer{};
    master()->getUtilInterface()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()),
                                               error.getStatus());
    return buffer.data();
}

// --- session -------------------------------------------------------------------

Session::Session() : status_(master()->getStatus()) {}

// The commit comes first because it needs a live attachment. If it throws, detach() is skipped.
// The status object goes last, as both calls report through it.
Session::~Session()
{
    try {
        if (transaction_)
            commit();
        detach();
    } catch (const FbException &) {
        // Leaving anyway; the engine cleans up behind a lost attachment.
    }
    status_.dispose();
}

// The parameter block has to outlive attachDatabase, which reads its bytes. Provider and block are
// therefore let go only after the call, on the failing path as well as the normal one.
void Session::attach(const std::string &database, const std::string &user, const std::string &password)
{
    IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&status_, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status_, isc_dpb_user_name, user.c_str());
    // An empty password is left out of the block altogether, not sent as an empty string.
    if (!password.empty())
        dpb->insertString(&status_, isc_dpb_password, password.c_str());
    dpb->insertString(&status_, isc_dpb_lc_ctype, "WIN1252");
    dpb->insertInt(&status_, isc_dpb_sql_dialect, 3);
    IProvider *provider = master()->getDispatcher();
    try {
        attachment_ = provider->attachDatabase(&status_, database.c_str(), dpb->getBufferLength(&status_),
                                               dpb->getBuffer(&status_));
    } catch (...) {
        provider->release();
        dpb->dispose();
        throw;
    }
    provider->release();
    dpb->dispose();
}

void Session::startTransaction(int lockTimeoutSeconds)
{
    IXpbBuilder *tpb = master()->getUtilInterface()->getXpbBuilder(&status_, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&status_, isc_tpb_write);
    tpb->insertTag(&status_, isc_tpb_read_committed);
    tpb->insertTag(&status_, isc_tpb_rec_version);
    tpb->insertTag(&status_, isc_tpb_wait);
    // With wait, a lock conflict blocks for at most this many seconds and then fails as an
    // exception.
    tpb->insertInt(&status_, isc_tpb_lock_timeout, lockTimeoutSeconds);
    try {
        transaction_ = attachment_->startTransaction(&status_, tpb->getBufferLength(&status_),
                                                     tpb->getBuffer(&status_));
    } catch (...) {
        tpb->dispose();
        throw;
    }
    tpb->dispose();
}

// The transaction handle stays valid, so work goes on in the same context without another
// startTransaction().
void Session::commitRetaining() { transaction_->commitRetaining(&status_); }

// Does nothing without a transaction, so an explicit commit followed by the destructor is fine.
// When the commit throws, the pointer stays set.
void Session::commit()
{
    if (!transaction_)
        return;
    transaction_->commit(&status_);
    transaction_ = nullptr; // commit released it
}

void Session::detach()
{
    if (!attachment_)
        return;
    attachment_->detach(&status_);
    attachment_ = nullptr; // detach released it
}

// --- statement -----------------------------------------------------------------

void Statement::Message::describe(IMessageMetadata *meta, ThrowStatusWrapper *status)
{
    // The message takes over the caller's reference to the metadata and gives it up in release().
    metadata = meta;
    const unsigned count = meta->getCount(status);
    fields.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        // The lowest bit of a Firebird type code only says that the column is nullable. Clearing
        // it lets later code compare with the plain constants: a nullable VARCHAR arrives as 449
        // and is kept as 448, SQL_VARYING.
        fields[i] = Slot{meta->getType(status, i) & ~1u, meta->getLength(status, i), meta->getOffset(status, i),
                        meta->getNullOffset(status, i), meta->getScale(status, i)};
    }
    // One block holds all values and null flags at the offsets above. Zero filling makes each flag
    // start as not null. A statement without parameters gets an empty buffer, which the calls
    // below pass as a null pointer.
    buffer.assign(meta->getMessageLength(status), 0);
}

void Statement::Message::release()
{
    if (metadata)
        metadata->release();
    metadata = nullptr;
}

// A varying value is stored behind a two-byte length, so a slot of length 20 takes 22 bytes.
unsigned Statement::Message::dataLength(const Slot &slot) const
{
    return slot.type == SQL_VARYING ? slot.length + sizeof(std::uint16_t) : slot.length;
}

Statement::Statement(Session &session, const std::string &sql) : session_(session)
{
    ThrowStatusWrapper *status = session_.status();
    // A length of 0 tells the client that the text ends at its null character. The prefetch flag
    // brings both metadata descriptions along with the prepare, so asking for them next costs no
    // further trip to the server.
    statement_ = session_.attachment()->prepare(status, session_.transaction(), 0, sql.c_str(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    in_.describe(statement_->getInputMetadata(status), status);
    out_.describe(statement_->getOutputMetadata(status), status);
}

// A successful free() also releases the statement; only when it throws is the reference dropped by
// hand.
Statement::~Statement()
{
    in_.release();
    out_.release();
    try {
        if (statement_)
            statement_->free(session_.status());
    } catch (const FbException &) {
        statement_->release();
    }
}

// Only the flag is written. The old value bytes stay, and a later setText() or setInt() clears the
// flag again.
void Statement::setNull(unsigned index)
{
    const Slot &s = in_.fields.at(index);
    const short flag = -1;
    std::memcpy(in_.buffer.data() + s.nullOffset, &flag, sizeof flag);
}

// The length limit is in bytes and is checked before anything is written. "ABC" goes into a
// varying parameter as the length 3 and three bytes, and into a five-byte fixed one as "ABC" and
// two blanks.
void Statement::setText(unsigned index, std::string_view bytes)
{
    const Slot &s = in_.fields.at(index);
    if (bytes.size() > s.length)
        throw std::runtime_error("raw: text longer than its parameter");
    unsigned char *data = in_.buffer.data() + s.offset;
    if (s.type == SQL_VARYING) {
        const auto length = static_cast<std::uint16_t>(bytes.size());
        std::memcpy(data, &length, sizeof length);
        std::memcpy(data + sizeof length, bytes.data(), bytes.size());
    } else if (s.type == SQL_TEXT) {
        std::memset(data, ' ', s.length);
        std::memcpy(data, bytes.data(), bytes.size());
    } else {
        throw std::runtime_error("raw: parameter is not text");
    }
    // Parameters are reused between runs, so a null flag left by an earlier setNull() must be
    // cleared here.
    const short flag = 0;
    std::memcpy(in_.buffer.data() + s.nullOffset, &flag, sizeof flag);
}

// Takes 32-bit parameters only; SMALLINT and BIGINT ones are refused. The slot's scale is not
// applied.
void Statement::setInt(unsigned index, std::int32_t value)
{
    const Slot &s = in_.fields.at(index);
    if (s.type != SQL_LONG)
        throw std::runtime_error("raw: parameter is not an integer");
    std::memcpy(in_.buffer.data() + s.offset, &value, sizeof value);
    const short flag = 0;
    std::memcpy(in_.buffer.data() + s.nullOffset, &flag, sizeof flag);
}

long Statement::fetch(long limit) { return fetch(limit, {}); }

// Every row lands in the same buffer, so onRow must take what it needs before it returns. With a
// limit of 3 the loop stops after the third row without asking for a fourth, so the end of data is
// not requested; a limit of 0 opens and closes the cursor without fetching.
long Statement::fetch(long limit, const std::function<void()> &onRow)
{
    ThrowStatusWrapper *status = session_.status();
    IResultSet *cursor = statement_->openCursor(status, session_.transaction(), in_.metadata,
                                                in_.buffer.empty() ? nullptr : in_.buffer.data(), out_.metadata, 0);
    long rows = 0;
    try {
        while (limit < 0 || rows < limit) {
            if (cursor->fetchNext(status, out_.buffer.data()) != IStatus::RESULT_OK)
                break;
            ++rows;
            if (onRow)
                onRow();
        }
        cursor->close(status); // releases it
    } catch (...) {
        // Reached when a fetch, the close or onRow itself throws; the cursor is given up and the
        // exception goes on to the caller.
        cursor->release();
        throw;
    }
    return rows;
}

void Statement::execute()
{
    statement_->execute(session_.status(), session_.transaction(), in_.metadata,
                        in_.buffer.empty() ? nullptr : in_.buffer.data(), out_.metadata,
                        out_.buffer.empty() ? nullptr : out_.buffer.data());
}

std::uint64_t Statement::affectedRows() { return statement_->getAffectedRecords(session_.status()); }

// Returns the stored integer as it is, looking at neither the null flag nor the scale: 12.50 in a
// column of scale -2 reads as 1250.
std::int64_t Statement::integer(unsigned column) const
{
    const Slot &s = out_.fields.at(column);
    const unsigned char *data = out_.buffer.data() + s.offset;
    switch (s.type) {
    case SQL_SHORT: {
        std::int16_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_LONG: {
        std::int32_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_INT64: {
        std::int64_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    default:
        throw std::runtime_error("raw: column is not an integer");
    }
}

namespace {

// WIN1252 is Latin-1 but for 0x80..0x9F; the five holes stay U+FFFD.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Each byte becomes exactly one UTF-16 unit, so the string can be sized first and filled in place.
// 0x80 takes table entry 0, the euro sign, while 0xE9 is outside the table's range and becomes
// U+00E9 directly.
QString fromWin1252(const unsigned char *bytes, unsigned length)
{
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    QChar *out = text.data();
    for (unsigned i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        out[i] = c >= 0x80 && c < 0xA0 ? QChar(kWin1252High[c - 0x80]) : QChar(c);
    }
    return text;
}

// Firebird scales are zero or negative powers of ten: 1250 with scale -2 is divided twice and
// gives 12.5.
double scaled(std::int64_t value, int scale)
{
    double result = static_cast<double>(value);
    for (; scale < 0; ++scale)
        result /= 10;
    return result;
}

// ISC dates count days from 1858-11-17, times tenths of a millisecond.
QDate iscDate(ISC_DATE date) { return QDate::fromJulianDay(date + 2400001); }
// The division drops the last tenths: 123456789 becomes 12345678 ms, which is 03:25:45.678.
QTime iscTime(ISC_TIME time) { return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10)); }

// Copying the bytes out avoids reading a typed value through a pointer into a byte buffer,
// whatever its alignment.
template <typename T>
T readAt(const unsigned char *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

} // namespace

// The null flag is tested before the data is touched. Fixed-length text keeps its padding blanks,
// and an integer column becomes a double only when it has a scale.
QVariant Statement::value(unsigned column) const
{
    const Slot &s = out_.fields.at(column);
    if (readAt<short>(out_.buffer.data() + s.nullOffset) != 0)
        return QVariant();
    const unsigned char *data = out_.buffer.data() + s.offset;
    switch (s.type) {
    case SQL_VARYING: return fromWin1252(data + sizeof(std::uint16_t), readAt<std::uint16_t>(data));
    case SQL_TEXT: return fromWin1252(data, s.length);
    case SQL_SHORT:
        return s.scale ? QVariant(scaled(readAt<std::int16_t>(data), s.scale)) : QVariant(int(readAt<std::int16_t>(data)));
    case SQL_LONG:
        return s.scale ? QVariant(scaled(readAt<std::int32_t>(data), s.scale)) : QVariant(readAt<std::int32_t>(data));
    case SQL_INT64:
        return s.scale ? QVariant(scaled(readAt<std::int64_t>(data), s.scale))
                       : QVariant(static_cast<qlonglong>(readAt<std::int64_t>(data)));
    case SQL_FLOAT: return double(readAt<float>(data));
    case SQL_DOUBLE: return readAt<double>(data);
    case SQL_TYPE_DATE: return iscDate(readAt<ISC_DATE>(data));
    case SQL_TYPE_TIME: return iscTime(readAt<ISC_TIME>(data));
    case SQL_TIMESTAMP: {
        // A local QDateTime is dear to build and rows in key order share
        // their dates: the last one is kept.
        const auto ts = readAt<ISC_TIMESTAMP>(data);
        // Date in the upper half and time in the lower, so two keys are equal only when both parts
        // are.
        const std::uint64_t key = (std::uint64_t(std::uint32_t(ts.timestamp_date)) << 32) |
                                  std::uint32_t(ts.timestamp_time);
        // The validity test covers the first call: the key starts at 0, which is also the key of
        // midnight on day 0.
        if (!lastTimestamp_.isValid() || key != lastTimestampKey_) {
            lastTimestamp_ = QDateTime(iscDate(ts.timestamp_date), iscTime(ts.timestamp_time));
            lastTimestampKey_ = key;
        }
        return lastTimestamp_;
    }
    case SQL_BOOLEAN: return readAt<FB_BOOLEAN>(data) != FB_FALSE;
    default: return QVariant();
    }
}

// The bytes are copied undecoded, which is why type and length must match exactly. The null flag
// travels with them, so a NULL column gives a NULL parameter. Source must already hold a fetched
// row.
void Statement::copyColumnToParam(const Statement &source, unsigned column, unsigned param)
{
    const Slot &from = source.out_.fields.at(column);
    const Slot &to = in_.fields.at(param);
    if (from.type != to.type || from.length != to.length)
        throw std::runtime_error("raw: column and parameter differ in type");
    std::memcpy(in_.buffer.data() + to.nullOffset, source.out_.buffer.data() + from.nullOffset, sizeof(short));
    std::memcpy(in_.buffer.data() + to.offset, source.out_.buffer.data() + from.offset, in_.dataLength(to));
}

} // namespace raw
