// Making the connection again after it was lost, and going on where the user
// was: the same installation, cabinet and derivation, and an edit that was
// not stored put back to be saved again.
#include "data/UDatos.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/PendingEdit.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QString kNotPutBack = QStringLiteral("No se han podido recuperar los cambios sin grabar %1: %2");

// The data sets whose unsaved edits are put back, master first, and how the
// user calls their records.
struct EditedOnScreen {
    db::EditableDataSet *dataSet;
    const char *record;
};

std::array<EditedOnScreen, 3> editedOnScreen(TDatos &datos)
{
    return {{{&datos.DSinstalacion, "de la instalación"},
             {&datos.DSarmarios, "del armario"},
             {&datos.DSderivaciones, "de la derivación"}}};
}

} // namespace

// What the user had when the connection was lost: the record each data set
// stood on, its pending edit, and which data sets were open. Kept until a
// reconnection has gone through every step: a failed attempt (the server
// away again, the line cut during the reopening) leaves it for the next.
struct TDatos::WhereTheUserWas {
    std::vector<std::pair<EditedOnScreen, db::PendingEdit>> pending;
    std::vector<std::pair<db::EditableDataSet *, QVariant>> standing;
    std::vector<db::DataSet *> open;
};

QStringList TDatos::reconnect()
{
    if (!whereTheUserWas_) {
        auto was = std::make_shared<WhereTheUserWas>();
        for (const EditedOnScreen &edited : editedOnScreen(*this)) {
            db::EditableDataSet *dataSet = edited.dataSet;
            was->pending.emplace_back(edited, db::PendingEdit::of(*dataSet, dataSet->keyField));
            const QVariant key = dataSet->editing() ? was->pending.back().second.key()
                                                    : dataSet->active() && !dataSet->isEmpty()
                                                          ? dataSet->fieldByName(dataSet->keyField).value()
                                                          : QVariant();
            was->standing.emplace_back(dataSet, key);
        }
        for (db::DataSet *dataSet : findChildren<db::DataSet *>()) {
            if (dataSet->active())
                was->open.push_back(dataSet);
        }
        whereTheUserWas_ = std::move(was);
    }

    // Nothing of the old attachment is asked of the server again: the data
    // sets close without telling it, their statements prepare again when run.
    const auto closeAll = [this] {
        for (db::DataSet *dataSet : findChildren<db::DataSet *>()) {
            try {
                dataSet->close();
            } catch (const platform::Error &) {
            }
        }
    };
    closeAll();
    IBTrans.abandon();
    IBDB.reconnect();
    IBTrans.start();

    const WhereTheUserWas &was = *whereTheUserWas_;
    QStringList refused;
    try {
        DSinstalacion.open(); // and the lists of the installation
        for (const auto &[dataSet, key] : was.standing) {
            if (!dataSet->active())
                dataSet->open();
            if (key.isValid())
                dataSet->locate(dataSet->keyField, key);
        }
        for (db::DataSet *dataSet : was.open) {
            if (!dataSet->active())
                dataSet->open();
        }
        // One edit refused (the installation marked sent meanwhile, the
        // record deleted) is told; the others are put back all the same.
        for (const auto &[edited, edit] : was.pending) {
            try {
                edit.putBack(*edited.dataSet);
            } catch (const db::ConnectionLostError &) {
                throw;
            } catch (const platform::Error &refusal) {
                refused.append(kNotPutBack.arg(QString::fromUtf8(edited.record), refusal.message()));
            }
        }
    } catch (...) {
        // Failed half-way (the line lost again): closed as before the
        // attempt, with what the user had kept for the next.
        closeAll();
        throw;
    }
    whereTheUserWas_.reset();
    return refused;
}
