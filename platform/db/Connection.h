#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Firebird {
class IAttachment;
}

namespace db {

// What the login dialog is shown and gives back.
struct LoginRequest {
    QString database;
    QString userName;
    QString password;
};

// Asks the user for the login; false when the user cancels.
using LoginPrompt = std::function<bool(LoginRequest &)>;

// The connection to one database. A local path opens the file through the
// embedded engine; "host:/path" goes through the Firebird server on host.
//
// The parameters are "name=value" lines; "user_name", "password" and
// "lc_ctype" are understood. With the login prompt on, connect() first asks
// the prompt for the user name and password; a user name changed there
// replaces the "user_name=" parameter for the rest of the run.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString databaseName;
    QStringList params;
    int sqlDialect = 3;
    bool loginPrompt = false;

    void setLoginPrompt(LoginPrompt prompt) { prompt_ = std::move(prompt); }

    // Throws DatabaseError on any failure, a cancelled login included.
    void connect();
    void disconnect();
    bool connected() const;

    // After the connection was lost (ConnectionLostError): lets the dead
    // attachment go without waiting for the server, and attaches again with
    // the login of the last connect, without asking for it. Statements
    // prepared on the old attachment prepare themselves again when run;
    // transactions must be started again.
    void reconnect();
    // Lets the attachment go without telling the server (it is gone).
    void abandon();
    // Takes the database, the parameters and the login of the last connect
    // of `other`, so that reconnect() attaches there without asking: a
    // second attachment of the program's own (a count in the background),
    // which may then attach on another thread.
    void adoptLogin(const Connection &other);
    // Which attachment statements were prepared on: a number of its own for
    // every attachment this process makes; 0 while not connected.
    quint64 attachmentNumber() const;

    // The value of a "name=value" parameter, or empty text.
    QString param(const QString &name) const;
    void setParam(const QString &name, const QString &value);

    Firebird::IAttachment *attachment() const;

private:
    friend void cancelOperations();
    void attach(const LoginRequest &login);

    struct Handle;
    std::unique_ptr<Handle> handle_;
    LoginPrompt prompt_;
};

// Ends the operations running on every connection at once, from any thread:
// the client drops their network connections (fb_cancel_abort), so the call
// that waits fails as a lost connection.
void cancelOperations();

} // namespace db
