#include "windows/Uderivaciones.h"

#include "data/UDatos.h"
#include "platform/db/Win1252.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBMemo.h"
#include "windows/Ventanas.h"

using ui::DBEdit;
using ui::DBLookupComboBox;
using ui::DBMemo;

namespace {

// Every caption of this window is in the small size.
constexpr int kRotulo = 7;

} // namespace

TFderivaciones::TFderivaciones(TDatos &datos, QWidget *parent)
    : VentanaDetalle(datos.DSderivaciones, datos.Sderivaciones, ventanas::kDerivaciones,
                     QStringLiteral("Derivaciones individuales"), 342, 275, parent)
{
    // Five short entries side by side, the supply type, the three sections
    // and the remarks.
    static const ui::Captioned entradas[] = {
        {"DBEdit1", "Escalera:", 8, 45, 62, "ESCALERA"},
        {"DBEdit2", "Planta:", 74, 45, 62, "PLANTA"},
        {"DBEdit3", "Puerta:", 140, 45, 62, "PUERTA"},
        {"DBEdit4", "Nº Columna:", 206, 45, 62, "N_COLUMNA"},
        {"DBEdit5", "Nº Celda:", 272, 45, 62, "N_CELDA"},
    };
    static const ui::Captioned secciones[] = {
        {"DBEdit6", "Sec.F.", 8, 119, 62, "SECCION_FUERZA"},
        {"DBEdit7", "Sec. N.", 74, 119, 62, "SECCION_NEUTRO"},
        {"DBEdit8", "Sec. T.", 140, 119, 62, "SECCION_TIERRA"},
    };
    DBEdit **edits[] = {&DBEdit1, &DBEdit2, &DBEdit3, &DBEdit4, &DBEdit5};
    for (std::size_t i = 0; i < std::size(entradas); ++i)
        *edits[i] = campo<DBEdit>(entradas[i], kRotulo);
    DBLookupComboBox1 =
        campo<DBLookupComboBox>({"DBLookupComboBox1", "Tipo de suministro:", 8, 82, 326, "Ntiposuministro"}, kRotulo);
    DBEdit **seccionEdits[] = {&DBEdit6, &DBEdit7, &DBEdit8};
    for (std::size_t i = 0; i < std::size(secciones); ++i)
        *seccionEdits[i] = campo<DBEdit>(secciones[i], kRotulo);
    DBMemo1 = campo<DBMemo>({"DBMemo1", "Observaciones:", 8, 156, 326, "OBSERVACIONES"}, kRotulo, 111);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    ui::chainTabOrder({DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBLookupComboBox1, DBEdit6, DBEdit7, DBEdit8,
                       DBMemo1});
    vigilarListas({DBLookupComboBox1});
    DBMemo1->onKeyPress = [this](QChar &key) { DBMemo1KeyPress(key); };
    vigilarTeclas({DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBEdit8, DBMemo1});
    enlazar();
}

TFderivaciones::~TFderivaciones() = default;

// --- handlers ----------------------------------------------------------------------------

// The Spanish capitals, accents and ñ included; a character whose capital
// is more than one letter, or one the database cannot hold (µ), stays as
// typed.
void TFderivaciones::DBMemo1KeyPress(QChar &key) { key = db::win1252::toUpper(key); }
