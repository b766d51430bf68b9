/*
 * Builds the e-mail for one installation from the row DSinstalacion stands on and the rows of
 * DSadjuntos. sheetMessage fills a mail::Message with text, addresses and file paths, and leaves
 * composing and sending to its caller. The helpers cut file names out of stored paths and build
 * the PDF's path; the subject and that path share the same expediente.
 */
#include "sheet/SheetMessage.h"

#include "data/UDatos.h"
#include "platform/db/DisplayFormat.h"

#include <QDir>

namespace sheet {

namespace {

QString text(db::DataSet &dataSet, const char *field)
{
    return dataSet.fieldByName(QLatin1String(field)).asString();
}

// "Localización: " and the location, each value between its separators even
// when empty.
QString location(db::DataSet &i)
{
    return QStringLiteral("Localización: ") + text(i, "LOCALIZA_CODIGO_PROVINCIA") + QLatin1Char(' ') +
           text(i, "Nmunicipio") + QStringLiteral(" - ") + text(i, "Nentidadpoblacion") + QStringLiteral(" - ") +
           text(i, "LOCALIZA_CALLE") + QStringLiteral(", ") + text(i, "LOCALIZA_PORTAL") + QLatin1Char(' ') +
           text(i, "Ntipobis") + QLatin1Char(' ') + text(i, "LOCALIZA_BIS") + QStringLiteral(", ") +
           text(i, "LOCALIZA_ESCALERA") + QLatin1Char(' ') + text(i, "LOCALIZA_PISO") + QLatin1Char(' ') +
           text(i, "LOCALIZA_PUERTA") + QStringLiteral(" (") + text(i, "LOCALIZA_CODIGO_POSTAL") +
           QLatin1Char(')');
}

// The highest index at which one of the separators occurs, or -1 when none does. Callers add 1, so
// a path without separators is kept whole.
qsizetype lastOf(const QString &path, const QString &separators)
{
    qsizetype last = -1;
    for (const QChar separator : separators)
        last = std::max(last, path.lastIndexOf(separator));
    return last;
}

} // namespace

QString subject(const QString &expediente) { return QStringLiteral("VoltaneraIEE - Hoja Expte.:  ") + expediente; }

QString attachmentName(const QString &path)
{
    // In C:\docs\a.pdf the last separator is at index 7, so the name starts at 8: a.pdf.
    return path.mid(lastOf(path, QStringLiteral("\\:") + QDir::separator()) + 1);
}

// A colon does not separate here: C:a.pdf stays whole, while attachmentName cuts it to a.pdf.
QString displayName(const QString &path) { return path.mid(lastOf(path, QStringLiteral("/\\")) + 1); }

QString sheetPdf(const QString &impresos, const QString &expediente)
{
    return impresos + QDir::separator() + QStringLiteral("Exp") + expediente + QStringLiteral(".pdf");
}

mail::Message sheetMessage(TDatos &datos, const QString &impresos)
{
    db::DataSet &i = datos.DSinstalacion;
    const QString expediente = datos.DSinstalacionEXPEDIENTE->asString();
    mail::Message message;
    message.subject = subject(expediente);
    message.body = {
        QStringLiteral("Tipo de suministro: ") + text(i, "Ntiposuministro"),
        QString(),
        QStringLiteral("Potencia: ") +
            db::formatNumber(i.fieldByName(QStringLiteral("POTENCIA")).asFloat(), QStringLiteral("#,###0.00")) +
            QStringLiteral("kW"),
        QString(),
        location(i),
        QString(),
        QStringLiteral("Instalador autorizado: ") + text(i, "Ninstalador"),
    };

    db::DataSet &adjuntos = datos.DSadjuntos;
    // Starts from the first row wherever the data set stood. The loop leaves it past the last row,
    // so its earlier position is lost.
    adjuntos.first();
    if (!adjuntos.isEmpty())
        message.body << QString() << QStringLiteral("Adjuntos:");
    for (; !adjuntos.eof(); adjuntos.next()) {
        const QString path = text(adjuntos, "DIRECCION");
        message.attachments.append({path, attachmentName(path)});
        const db::Field &nota = adjuntos.fieldByName(QStringLiteral("NOTA"));
        // A file whose NOTA is null is still attached but gets no line in the body. The heading
        // above depends on there being rows, not notes.
        if (!nota.isNull())
            message.body << QString(10, QLatin1Char(' ')) + displayName(path) + QStringLiteral(" -> ") + nota.asString();
    }
    message.body << QString() << QStringLiteral("Observaciones del gestor: ");

    // TFemailenviar::sendingStage also passes these two addresses to the SMTP client's send.
    message.from = {text(i, "Ninstalador"), text(i, "Correoinstalador")};
    message.to = {text(i, "Ngestor"), text(i, "correogestor")};
    const QString pdf = sheetPdf(impresos, expediente);
    // Added after the loop, so the sheet PDF comes last, and is there even when DSadjuntos has no
    // rows.
    message.attachments.append({pdf, attachmentName(pdf)});
    return message;
}

} // namespace sheet
