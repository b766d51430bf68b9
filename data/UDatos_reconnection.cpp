// Making the connection again after it was lost, and going on where the user
// was: the same installation, cabinet and derivation, and an edit that was
// not saved put back to be saved again.
#include "data/UDatos.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/PendingEdit.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The data sets whose unsaved edits are put back, master first.
std::array<db::EditableDataSet *, 3> editedOnScreen(TDatos &datos)
{
    return {&datos.DSinstalacion, &datos.DSarmarios, &datos.DSderivaciones};
}

} // namespace

// What the user had when the connection was lost: the record each data set
// stood on, its pending edit, and which data sets were open. Kept over
// failed attempts to connect again, which leave the data sets closed.
struct TDatos::WhereTheUserWas {
    std::vector<std::pair<db::EditableDataSet *, db::PendingEdit>> pending;
    std::vector<std::pair<db::EditableDataSet *, QVariant>> standing;
    std::vector<db::DataSet *> open;
};

void TDatos::reconnect()
{
    if (!whereTheUserWas_) {
        auto was = std::make_shared<WhereTheUserWas>();
        for (db::EditableDataSet *dataSet : editedOnScreen(*this)) {
            was->pending.emplace_back(dataSet, db::PendingEdit::of(*dataSet, dataSet->keyField));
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
    for (db::DataSet *dataSet : findChildren<db::DataSet *>()) {
        try {
            dataSet->close();
        } catch (const platform::Error &) {
        }
    }
    IBTrans.abandon();
    IBDB.reconnect();
    IBTrans.start();

    const std::shared_ptr<WhereTheUserWas> was = std::exchange(whereTheUserWas_, nullptr);
    DSinstalacion.open(); // and the lists of the installation
    for (const auto &[dataSet, key] : was->standing) {
        if (!dataSet->active())
            dataSet->open();
        if (key.isValid())
            dataSet->locate(dataSet->keyField, key);
    }
    for (db::DataSet *dataSet : was->open) {
        if (!dataSet->active())
            dataSet->open();
    }
    for (const auto &[dataSet, edit] : was->pending)
        edit.putBack(*dataSet);
}
