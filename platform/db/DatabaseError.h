#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// An error reported by the database server or the client library, with the
// server's own text. Rules recognise some failures by that text (the name of
// a violated constraint), so it is kept whole.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }

    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace db
