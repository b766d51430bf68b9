#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace platform {

// A refusal or failure with the text the user is to read, exactly as worded.
// Every rule and every layer raises this type (or one derived from it); the
// one guard around every handler shows it in the error box.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// Ends an operation without any message: the user has been told already (or
// there is nothing to tell). The guard lets it pass in silence.
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace platform
