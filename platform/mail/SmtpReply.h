#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace mail {

// One server reply: its code and its lines as sent ("250-SIZE", "250 OK").
struct Reply {
    int code = 0;
    QStringList lines;

    // The reply as the server worded it, lines joined by blanks.
    QString text() const { return lines.join(QLatin1Char(' ')); }
    bool positive() const { return code >= 200 && code < 400; }
};

// Assembles replies from what the socket delivers. A line longer than
// kMaxLine characters, or one that is not "ddd", "ddd text" or "ddd-text"
// with one code throughout the reply, is a failure (platform::Error).
class ReplyReader {
public:
    static constexpr int kMaxLine = 16384;

    void feed(const QByteArray &bytes);
    // The next complete reply, if one has arrived.
    std::optional<Reply> next();
    void clear();

private:
    QByteArray pending_;
    Reply partial_;
    QList<Reply> complete_;
};

} // namespace mail
