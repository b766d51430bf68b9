#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The proof that a sheet went out, kept in Impresos once the server has
// accepted the message: the message exactly as sent, and a line in the
// sending log. Both private to the user (0600) and written whole; a copy is
// never overwritten: each later sending of the same installation gets the
// next number.
namespace sheet {

struct Sending {
    QDateTime when;
    QString expediente;
    QString recipient;
    QString server;
    // The server's reply to the end of the data: "250 2.0.0 Ok: queued as …".
    QString acceptance;
};

// The sending log's name inside Impresos.
QString sendingLogName();

// The copy's file: Impresos + "/Exp" + expediente + ".eml", or, when taken,
// "Exp<expediente>-2.eml", "-3" and so on. Returns the path written.
// Throws platform::Error when it cannot be written (a full disk as such).
QString keepSentMessage(const QString &impresos, const QString &expediente, const QByteArray &message);

// Appends the sending's line to the log: date and time with the offset from
// UTC, expediente, recipient, server and acceptance, separated by tabs. A
// line that cannot be written whole is taken back. Throws platform::Error.
void logSending(const QString &impresos, const Sending &sending);

// The log's line for a sending, without its line end.
QString sendingLine(const Sending &sending);

} // namespace sheet
