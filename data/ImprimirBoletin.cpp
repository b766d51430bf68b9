// The installation sheet: the report components' settings and the routine
// ImprimirBoletin. The windows it opens come through SheetWindows, since the
// data module knows no widget.
#include "data/SheetWindows.h"
#include "data/UDatos.h"
#include "platform/Error.h"
#include "platform/identity/Version.h"

#include <QDate>
#include <QDateTime>

namespace {

const QString kProjectFile = QStringLiteral("/VoltaneraIEE.rav");
const QString kBoletin = QStringLiteral("Boletín de la instalación");
const QString kInformeNoLocalizado = QStringLiteral("No se ha podido localizar el informe");
const QString kModoEmail = QStringLiteral("email");
// The select statement's line reserved for a condition.
constexpr int kConditionLine = 1;

// The expediente becomes part of a file name: one that would lead elsewhere
// (a separator, a parent folder) is refused rather than followed.
QString pdfFileName(const QString &impresos, const QString &expediente)
{
    if (expediente.contains(QLatin1Char('/')) || expediente.contains(QLatin1Char('\\')) ||
        expediente.contains(QLatin1String("..")))
        throw platform::Error(
            QStringLiteral("El expediente %1 no puede formar parte del nombre de un archivo").arg(expediente));
    return impresos + QStringLiteral("/Exp") + expediente + QStringLiteral(".pdf");
}

QString text(db::DataSet &dataSet, const char *field)
{
    return dataSet.fieldByName(QLatin1String(field)).asString();
}

// The installation's location as the e-mail's body says it.
QString locationOf(db::DataSet &i)
{
    return text(i, "LOCALIZA_CODIGO_PROVINCIA") + QLatin1Char(' ') + text(i, "Nmunicipio") + QStringLiteral(" - ") +
           text(i, "Nentidadpoblacion") + QStringLiteral(" - ") + text(i, "LOCALIZA_CALLE") + QStringLiteral(", ") +
           text(i, "LOCALIZA_PORTAL") + QLatin1Char(' ') + text(i, "Ntipobis") + QLatin1Char(' ') +
           text(i, "LOCALIZA_BIS") + QStringLiteral(", ") + text(i, "LOCALIZA_ESCALERA") + QLatin1Char(' ') +
           text(i, "LOCALIZA_PISO") + QLatin1Char(' ') + text(i, "LOCALIZA_PUERTA") + QStringLiteral(" (") +
           text(i, "LOCALIZA_CODIGO_POSTAL") + QLatin1Char(')');
}

} // namespace

void TDatos::declareReports()
{
    RvSystem1.setupTitle = QStringLiteral("Output Options");
    RvSystem1.statusTitle = QStringLiteral("Report Status");
    RvSystem1.previewTitle = QStringLiteral("Report Preview");
    RvSystem1.generatingText = QStringLiteral("Generating page %p");
    RvSystem1.printingText = QStringLiteral("Printing page %p");
    RvSystem1.jobTitle = QStringLiteral("Imprimir informe");
    RvSystem1.previewZoom = 100;
    RvSystem1.allowPrinter = RvSystem1.allowPreview = RvSystem1.allowFile = true;
    RvSystem1.showStatus = true;
    RvSystem1.modalPreview = true;
    RvSystem1.printFromPreview = true;

    RvRenderPDF1.displayName = QStringLiteral("Adobe Acrobat (PDF)");
    RvRenderPDF1.filePattern = QStringLiteral("*.pdf");
    RvRenderPDF1.imageQuality = 90;
    RvRenderPDF1.resolution = 300;
    RvRenderPDF1.creator = QStringLiteral("VoltaneraIEE ") + QLatin1String(identity::kVersion);
    RvSystem1.addRenderer(RvRenderPDF1);

    for (report::DataConnection *connection : {&RVDinstalacion, &RVDarmarios, &RVDderivaciones, &RVDinstalador})
        RVP.addConnection(*connection);
}

void TDatos::ImprimirBoletin(const QString &modo)
{
    RvSystem1.defaultDestination = report::Destination::Preview;
    RvSystem1.allowSetup = true;
    const QVariant id = DSinstalacion.fieldByName(QStringLiteral("ID")).value();
    if (DSinstalacion.editing())
        DSinstalacion.post();

    RVP.close();
    RVP.projectFile = settings_.Directory + kProjectFile;
    RVP.open();
    RVP.selectReport(kBoletin, kInformeNoLocalizado);

    // From here the whole list comes back, whatever happens.
    const auto restore = [this, &id] {
        Qinstalador.close();
        restrictInstallation(QString());
        DSinstalacion.locate(QStringLiteral("ID"), id);
    };
    try {
        restrictInstallation(QStringLiteral("where id=") + QString::number(id.toLongLong()));
        // The PDF names what it is, whose and where, for whoever files it.
        RVP.document = {kBoletin + QLatin1Char(' ') + DSinstalacionEXPEDIENTE->asString(),
                        text(DSinstalacion, "Ninstalador"), locationOf(DSinstalacion)};
        runSheet(modo);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TDatos::restrictInstallation(const QString &condition)
{
    DSinstalacion.close();
    DSinstalacion.sql[kConditionLine] = condition;
    DSinstalacion.open();
}

// The output itself: its failures are the user's to read in Ferror, and end
// here.
void TDatos::runSheet(const QString &modo)
{
    if (!sheetWindows_)
        throw platform::Error(QStringLiteral("El programa no tiene ventanas para el boletín"));
    try {
        if (modo == kModoEmail)
            mailSheet();
        else
            RVP.execute();
    } catch (const platform::Abort &) {
    } catch (const platform::Error &failure) {
        sheetWindows_->showFailure(failure.message());
    } catch (const std::exception &failure) {
        sheetWindows_->showFailure(QString::fromLocal8Bit(failure.what()));
    }
}

void TDatos::mailSheet()
{
    if (!sheetWindows_->confirmSending())
        return;

    // Stamped before the file is written and the mail sent; the date stays
    // if either fails. The sent lock refuses the edit of a sent installation.
    DSinstalacion.edit();
    DSinstalacion.fieldByName(QStringLiteral("FECHA")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    DSinstalacion.post();

    RvSystem1.defaultDestination = report::Destination::File;
    RvSystem1.throughRenderer = true;
    RvSystem1.renderer = &RvRenderPDF1;
    RvSystem1.outputFileName = pdfFileName(settings_.Impresos, DSinstalacionEXPEDIENTE->asString());
    RvSystem1.allowSetup = false;
    RVP.execute();

    sheetWindows_->sendSheet(*this, settings_.Impresos);
}
