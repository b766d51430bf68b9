#pragma once

#include "data/UDatos.h"
#include "windows/Uarmarios.h"
#include "windows/Uderivaciones.h"
#include "windows/Ugestor.h"
#include "windows/Uinstalador.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace testing {

// A detail or catalogue window by its name ("Farmarios", "Fderivaciones",
// "Finstalador", "Fgestor"), new, over the data module.
inline std::unique_ptr<QWidget> detailOrCatalogueWindow(const QString &name, TDatos &datos)
{
    if (name == QLatin1String("Farmarios"))
        return std::make_unique<TFarmarios>(datos);
    if (name == QLatin1String("Fderivaciones"))
        return std::make_unique<TFderivaciones>(datos);
    if (name == QLatin1String("Finstalador"))
        return std::make_unique<TFinstalador>(datos);
    return std::make_unique<TFgestor>(datos);
}

} // namespace testing
