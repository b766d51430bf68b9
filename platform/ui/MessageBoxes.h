#pragma once

#include <QString>

class QWidget;

// The program's boxes, from one place. Every caption is the application
// title unless told otherwise; "\n\r" in a text is one line break.
namespace ui {

inline constexpr const char *kApplicationTitle = "VoltaneraIEE";

// The text as the error box words it: the full stop is appended when the
// last character's code is above that of the full stop.
QString errorBoxText(const QString &text);

// Error icon, one "OK" button.
void showErrorBox(const QString &text);

// No icon, one "OK" button.
void showMessage(const QString &text);

// "¿Desea eliminar el registro?", caption "Confirmación", question icon,
// "OK" and "Cancelar". True for "OK".
bool confirmDelete();

// A Yes/No question with the system's own labels; true for Yes.
bool askYesNo(const QString &text, const QString &caption);

// A warning that offers two ways on: true for the first button (the
// default), false for the second (also Escape and closing the box).
bool askWhichWay(const QString &text, const QString &goOn, const QString &stop);

// "El archivo <path> ya existe. ¿Desea reemplazarlo?": Yes/No, No the
// default and Esc's answer. True for Yes.
bool askReplaceFile(const QString &path);

// "\n\r" (line feed, carriage return) as one line break.
QString lineBreaks(const QString &text);

} // namespace ui
