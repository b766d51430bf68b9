#pragma once

#include "platform/mail/Message.h"

#include <QString>

class TDatos;

// What the e-mail of an installation sheet says and carries, read from the
// data module: DSinstalacion on the installation, DSadjuntos on its files.
namespace sheet {

// "VoltaneraIEE - Hoja Expte.:  " and the expediente (two blanks).
QString subject(const QString &expediente);

// The name an attached file carries: what follows the path's last "\", ":"
// or "/" (the separator of this platform).
QString attachmentName(const QString &path);
// The name the body gives an attached file: what follows its last "/" or
// "\", or the whole value.
QString displayName(const QString &path);

// The sheet PDF: Impresos + "/Exp" + expediente + ".pdf".
QString sheetPdf(const QString &impresos, const QString &expediente);

// The body lines, the attached files (DSadjuntos in order, then the sheet
// PDF), the subject, the sender (Ninstalador, Correoinstalador) and the
// recipient (Ngestor, correogestor). Walks DSadjuntos.
mail::Message sheetMessage(TDatos &datos, const QString &impresos);

} // namespace sheet
