#include "platform/db/Connection.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/FirebirdClient.h"
#include "platform/db/LockFolder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace db {

using namespace Firebird;

struct Connection::Handle {
    // Replaced or let go by the thread that owns the connection while
    // cancelOperations may use it from another (a count's connection is
    // made and dropped on the count's thread).
    std::mutex guard;
    fb::Ref<IAttachment> attachment;
    quint64 number = 0;
    // The login of the last connect, kept in memory for a reconnection only.
    LoginRequest login;
};

namespace {

const QString kCancelledLogin = QStringLiteral("Conexión cancelada por el usuario");

// Every connection of the process, for cancelOperations.
std::mutex registryMutex;
std::vector<Connection *> registry;

quint64 nextAttachmentNumber()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

QString paramName(const QString &line) { return line.section(QLatin1Char('='), 0, 0).trimmed(); }

} // namespace

Connection::Connection() : handle_(std::make_unique<Handle>())
{
    std::lock_guard lock(registryMutex);
    registry.push_back(this);
}

Connection::~Connection()
{
    {
        std::lock_guard lock(registryMutex);
        registry.erase(std::find(registry.begin(), registry.end(), this));
    }
    try {
        disconnect();
    } catch (const DatabaseError &) {
        // The server may already be gone; nothing more can be done here.
    }
}

QString Connection::param(const QString &name) const
{
    for (const QString &line : params) {
        if (paramName(line).compare(name, Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char('='), 1);
    }
    return {};
}

void Connection::setParam(const QString &name, const QString &value)
{
    for (QString &line : params) {
        if (paramName(line).compare(name, Qt::CaseInsensitive) == 0) {
            line = name + QLatin1Char('=') + value;
            return;
        }
    }
    params.append(name + QLatin1Char('=') + value);
}

void Connection::connect()
{
    if (connected())
        return;

    LoginRequest login{databaseName, param(QStringLiteral("user_name")), param(QStringLiteral("password"))};
    if (loginPrompt) {
        if (!prompt_ || !prompt_(login))
            throw DatabaseError(kCancelledLogin);
        setParam(QStringLiteral("user_name"), login.userName);
    }
    attach(login);
}

void Connection::reconnect()
{
    abandon();
    attach(handle_->login);
}

void Connection::adoptLogin(const Connection &other)
{
    databaseName = other.databaseName;
    params = other.params;
    sqlDialect = other.sqlDialect;
    handle_->login = other.handle_->login;
}

void Connection::attach(const LoginRequest &login)
{
    if (isLocalDatabase(databaseName)) {
        if (const QString problem = localEngineProblem(); !problem.isEmpty())
            throw LocalEngineError(problem);
    }

    // The path as the file system names it (UTF-8 on Linux), whatever the
    // connection's character set; with isc_dpb_utf8_filename the client
    // and the server also take the user name and the password as UTF-8.
    const QByteArray path = databaseName.toUtf8();
    const QByteArray user = login.userName.toUtf8();
    const QByteArray password = login.password.toUtf8();
    QByteArray charset = param(QStringLiteral("lc_ctype")).toLatin1();

    IAttachment *attachment = fb::call([&](ThrowStatusWrapper *status) {
        fb::Ref<IXpbBuilder> dpb(fb::util()->getXpbBuilder(status, IXpbBuilder::DPB, nullptr, 0));
        dpb->insertTag(status, isc_dpb_utf8_filename);
        if (!user.isEmpty())
            dpb->insertString(status, isc_dpb_user_name, user.constData());
        if (!password.isEmpty())
            dpb->insertString(status, isc_dpb_password, password.constData());
        if (!charset.isEmpty())
            dpb->insertString(status, isc_dpb_lc_ctype, charset.constData());
        dpb->insertInt(status, isc_dpb_sql_dialect, sqlDialect);
        fb::Ref<IProvider> provider(fb::master()->getDispatcher());
        return provider->attachDatabase(status, path.constData(), dpb->getBufferLength(status),
                                        dpb->getBuffer(status));
    });
    {
        std::lock_guard lock(handle_->guard);
        handle_->attachment.reset(attachment);
    }
    handle_->number = nextAttachmentNumber();
    handle_->login = login;
}

void Connection::abandon()
{
    fb::Ref<IAttachment> gone;
    {
        std::lock_guard lock(handle_->guard);
        gone = std::move(handle_->attachment);
    }
    handle_->number = 0;
}

quint64 Connection::attachmentNumber() const { return handle_->number; }

void Connection::disconnect()
{
    if (!handle_->attachment)
        return;
    fb::Ref<IAttachment> attachment;
    {
        std::lock_guard lock(handle_->guard);
        attachment = std::move(handle_->attachment);
    }
    handle_->number = 0;
    handle_->login = {};
    fb::call([&](ThrowStatusWrapper *status) { attachment->detach(status); });
    // A successful detach has released the interface; after a failure (a
    // server that went away) the Ref releases it.
    attachment.release();
}

bool Connection::connected() const { return static_cast<bool>(handle_->attachment); }

IAttachment *Connection::attachment() const
{
    if (!handle_->attachment)
        throw DatabaseError(QStringLiteral("La base de datos no está conectada"));
    return handle_->attachment.get();
}

void cancelOperations()
{
    std::lock_guard lock(registryMutex);
    for (Connection *connection : registry) {
        std::lock_guard guard(connection->handle_->guard);
        if (!connection->handle_->attachment)
            continue;
        // Not through fb::call: this runs beside a call that waits.
        fb::Status status;
        try {
            connection->handle_->attachment->cancelOperation(&status, fb_cancel_abort);
        } catch (const Firebird::FbException &) {
            // Nothing running there, or already gone.
        }
    }
}

} // namespace db
