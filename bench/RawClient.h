#pragma once

// The baseline of the benchmarks: the Firebird client's OO API called
// directly, rows left in the message buffers as the client hands them over.
// Nothing here goes through platform/db, so the comparison measures what our
// layer adds on top of the client.
#include <firebird/Interface.h>

#include <QDateTime>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace raw {

// The text of a failed call's status vector.
std::string errorText(const Firebird::FbException &error);

// One attachment and its transaction.
class Session {
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // As db::Connection attaches: lc_ctype=WIN1252, dialect 3. A password
    // only through a server ("host:/path").
    void attach(const std::string &database, const std::string &user, const std::string &password = {});
    // As db::Transaction starts: read committed, record version, wait with
    // a lock timeout.
    void startTransaction(int lockTimeoutSeconds);
    void commitRetaining();
    void commit();
    void detach();
    bool attached() const { return attachment_ != nullptr; }

    Firebird::IAttachment *attachment() const { return attachment_; }
    Firebird::ITransaction *transaction() const { return transaction_; }
    Firebird::ThrowStatusWrapper *status() { return &status_; }

private:
    Firebird::ThrowStatusWrapper status_;
    Firebird::IAttachment *attachment_ = nullptr;
    Firebird::ITransaction *transaction_ = nullptr;
};

// A prepared statement with its parameter and row buffers.
class Statement {
public:
    // sql with "?" placeholders.
    Statement(Session &session, const std::string &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    unsigned paramCount() const { return static_cast<unsigned>(in_.fields.size()); }
    void setNull(unsigned index);
    // Bytes already in the connection's character set.
    void setText(unsigned index, std::string_view bytes);
    void setInt(unsigned index, std::int32_t value);

    // Opens a cursor and fetches rows into the row buffer: to the end
    // (limit < 0, the end-of-data answer included) or at most limit rows;
    // then closes it. Returns the rows fetched.
    long fetch(long limit = -1);
    // The same, calling onRow with each row in the row buffer (read it with
    // value()).
    long fetch(long limit, const std::function<void()> &onRow);
    // Runs a statement that returns no rows.
    void execute();
    // Rows the last execute changed.
    std::uint64_t affectedRows();

    // The last row fetched, for reading a count or copying values into
    // another statement's parameters.
    std::int64_t integer(unsigned column) const;
    // A column of the row in the buffer as a Qt program holds it: text
    // decoded from WIN1252, numbers (scaled ones as double), dates and
    // timestamps; NULL as an invalid QVariant. Blobs are left out (null).
    QVariant value(unsigned column) const;
    unsigned columnCount() const { return static_cast<unsigned>(out_.fields.size()); }
    // Copies a column of source's row into a parameter of the same type and
    // length.
    void copyColumnToParam(const Statement &source, unsigned column, unsigned param);

private:
    struct Slot {
        unsigned type = 0;
        unsigned length = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        int scale = 0;
    };
    struct Message {
        Firebird::IMessageMetadata *metadata = nullptr;
        std::vector<Slot> fields;
        std::vector<unsigned char> buffer;
        void describe(Firebird::IMessageMetadata *meta, Firebird::ThrowStatusWrapper *status);
        void release();
        unsigned dataLength(const Slot &slot) const;
    };

    Session &session_;
    Firebird::IStatement *statement_ = nullptr;
    mutable std::uint64_t lastTimestampKey_ = 0;
    mutable QDateTime lastTimestamp_;
    Message in_;
    Message out_;
};

} // namespace raw
