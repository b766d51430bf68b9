// The connection to the database lost while the program runs: the user
// chooses between connecting again, to go on where he was, and ending.
#include "app/Uinstalaciones.h"

#include "data/UDatos.h"
#include "platform/db/ConnectionFailure.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QTimer>

namespace {

const QString kConnectionLost = QStringLiteral(
    "Se ha perdido la conexión con el servidor de la base de datos %1.\n\r"
    "Puede volver a conectar y seguir donde estaba (lo que no se ha grabado se recupera para grabarlo) "
    "o terminar el programa.\n\rDetalle: %2");
const QString kReconnectionFailed = QStringLiteral(
    "No se ha podido volver a conectar con el servidor de la base de datos %1.\n\rDetalle: %2");
const QString kReconnect = QStringLiteral("Volver a conectar");
const QString kRetry = QStringLiteral("Reintentar");
const QString kEnd = QStringLiteral("Terminar");

} // namespace

void TFinstalacion::offerReconnection(const db::ConnectionLostError &lost)
{
    // Once the user has chosen to end, what still fails on the way out is
    // expected: the close asks about what could not be saved.
    if (endingWithoutConnection_ || !datos_)
        return;
    const QString database = datos_->settings().Basededatos;
    bool again = ui::askWhichWay(kConnectionLost.arg(database, lost.detail()), kReconnect, kEnd);
    while (again) {
        try {
            const QStringList refused = datos_->reconnect();
            if (!refused.isEmpty())
                ui::showErrorBox(refused.join(QStringLiteral("\n\r")));
            return;
        } catch (const platform::Error &failure) {
            QString reason = dynamic_cast<const db::ConnectionLostError *>(&failure)
                                 ? static_cast<const db::ConnectionLostError &>(failure).detail()
                                 : failure.message();
            // Why, in Spanish, before the library's words.
            if (const auto *error = dynamic_cast<const db::DatabaseError *>(&failure)) {
                const QString why =
                    db::connectionFailureReason(*error, database, datos_->settings().Usuario);
                if (!why.isEmpty() && !why.contains(reason))
                    reason = why + QStringLiteral("\n\r") + reason;
            }
            again = ui::askWhichWay(kReconnectionFailed.arg(database, reason), kRetry, kEnd);
        }
    }
    // The ordinary close, once the handler that met the loss has returned
    // and any window it had open is closed.
    endingWithoutConnection_ = true;
    QTimer::singleShot(0, this, [this] {
        // A detail window that cannot post its edit stays open: then so be it.
        for (QWidget *modal = QApplication::activeModalWidget(); modal; modal = QApplication::activeModalWidget()) {
            modal->close();
            if (QApplication::activeModalWidget() == modal)
                break;
        }
        if (!close())
            endingWithoutConnection_ = false;
    });
}
