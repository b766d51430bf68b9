/*
 * Lays out the cabinet dialog and ties each control to a field of the data module's cabinet
 * record. The frame, the data source and the shared handling come from VentanaDetalle; the
 * constructor creates the controls first, then passes them on by kind, lists apart from edits, and
 * calls enlazar last.
 */
#include "windows/Uarmarios.h"

#include "data/UDatos.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "windows/Ventanas.h"

using ui::DBEdit;
using ui::DBLookupComboBox;

TFarmarios::TFarmarios(TDatos &datos, QWidget *parent)
    : VentanaDetalle(datos.DSarmarios, datos.Sarmarios, ventanas::kArmarios,
                     QStringLiteral("Conjunto de Medida / Armarios"), 331, 188, parent)
{
    // The lists' captions are in the window's size, the edits' smaller.
    DBLookupComboBox1 = campo<DBLookupComboBox>({"DBLookupComboBox1", "Tipo:", 8, 47, 315, "Ntipo"}, 8);
    // The three edits share a row, 70 wide with gaps of 8: 8 + 70 + 8 = 86, and 86 + 70 + 8 = 164.
    DBEdit1 = campo<DBEdit>({"DBEdit1", "Columna Nº:", 8, 84, 70, "N_COLUMNAS"}, 7);
    DBEdit2 = campo<DBEdit>({"DBEdit2", "Nº Celdas:", 86, 84, 70, "N_CELDAS"}, 7);
    DBEdit3 = campo<DBEdit>({"DBEdit3", "Nº Circuitos:", 164, 84, 70, "N_CIRCUITO"}, 7);
    DBLookupComboBox2 =
        campo<DBLookupComboBox>({"DBLookupComboBox2", "Disposición armario:", 8, 123, 315, "Ndiposicion"}, 8);
    DBLookupComboBox3 =
        campo<DBLookupComboBox>({"DBLookupComboBox3", "Disposición D.I.:", 8, 162, 315, "NdisposicionDI"}, 8);

    ui::chainTabOrder({DBLookupComboBox1, DBEdit1, DBEdit2, DBEdit3, DBLookupComboBox2, DBLookupComboBox3});
    vigilarListas({DBLookupComboBox1, DBLookupComboBox2, DBLookupComboBox3});
    vigilarTeclas({DBEdit1, DBEdit2, DBEdit3});
    enlazar();
}

TFarmarios::~TFarmarios() = default;
