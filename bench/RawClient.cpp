#include "bench/RawClient.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace raw {

using namespace Firebird;

namespace {

IMaster *master()
{
    static IMaster *const instance = fb_get_master_interface();
    return instance;
}

} // namespace

std::string errorText(const FbException &error)
{
    std::array<char, 2048> buffer{};
    master()->getUtilInterface()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()),
                                               error.getStatus());
    return buffer.data();
}

// --- session -------------------------------------------------------------------

Session::Session() : status_(master()->getStatus()) {}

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

void Session::attach(const std::string &database, const std::string &user)
{
    IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&status_, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status_, isc_dpb_user_name, user.c_str());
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

void Session::commitRetaining() { transaction_->commitRetaining(&status_); }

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
    metadata = meta;
    const unsigned count = meta->getCount(status);
    fields.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        fields[i] = Slot{meta->getType(status, i), meta->getLength(status, i), meta->getOffset(status, i),
                        meta->getNullOffset(status, i)};
    }
    buffer.assign(meta->getMessageLength(status), 0);
}

void Statement::Message::release()
{
    if (metadata)
        metadata->release();
    metadata = nullptr;
}

unsigned Statement::Message::dataLength(const Slot &slot) const
{
    return slot.type == SQL_VARYING ? slot.length + sizeof(std::uint16_t) : slot.length;
}

Statement::Statement(Session &session, const std::string &sql) : session_(session)
{
    ThrowStatusWrapper *status = session_.status();
    statement_ = session_.attachment()->prepare(status, session_.transaction(), 0, sql.c_str(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    in_.describe(statement_->getInputMetadata(status), status);
    out_.describe(statement_->getOutputMetadata(status), status);
}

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

void Statement::setNull(unsigned index)
{
    const Slot &s = in_.fields.at(index);
    const short flag = -1;
    std::memcpy(in_.buffer.data() + s.nullOffset, &flag, sizeof flag);
}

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
    const short flag = 0;
    std::memcpy(in_.buffer.data() + s.nullOffset, &flag, sizeof flag);
}

void Statement::setInt(unsigned index, std::int32_t value)
{
    const Slot &s = in_.fields.at(index);
    if (s.type != SQL_LONG)
        throw std::runtime_error("raw: parameter is not an integer");
    std::memcpy(in_.buffer.data() + s.offset, &value, sizeof value);
    const short flag = 0;
    std::memcpy(in_.buffer.data() + s.nullOffset, &flag, sizeof flag);
}

long Statement::fetch(long limit)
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
        }
        cursor->close(status); // releases it
    } catch (...) {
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
