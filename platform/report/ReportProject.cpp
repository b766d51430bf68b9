/*
 * Holds a loaded project and runs one of its reports. The calls go in order: open loads the file,
 * selectReport picks a report in it, and execute builds a ReportRun from that report, the
 * connections and the variables, then sends it to a file, the printer or the preview. The
 * selection is a pointer into the loaded project, so close drops both together. Status and print
 * are helpers that execute uses to show progress and to print.
 */
#include "platform/report/ReportProject.h"

#include "platform/Error.h"
#include "platform/report/DataConnection.h"
#include "platform/report/OutputOptionsDialog.h"
#include "platform/report/Outputs.h"
#include "platform/report/PdfRenderer.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ProjectFile.h"
#include "platform/report/ReportRun.h"
#include "platform/report/ReportSystem.h"
#include "platform/report/StatusWindow.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

namespace report {

namespace {

// The status window while pages are made, when the engine shows it.
class Status {
public:
    Status(const ReportSystem &system, const QString &pattern) : pattern_(pattern)
    {
        // A window needs a QApplication; under a plain QCoreApplication there is none, and
        // progress then does nothing.
        if (system.showStatus && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            window_ = std::make_unique<StatusWindow>(system.statusTitle, QApplication::activeWindow());
            window_->show();
        }
    }
    PageProgress progress()
    {
        // The callback captures this, so the Status must outlive the run it is passed to.
        return [this](int page) {
            if (!window_)
                return;
            window_->showPage(pattern_, page);
            // Lets the window repaint while pages are being made, but holds back clicks and keys
            // so that the user cannot start something else in the middle of the run.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }

private:
    QString pattern_;
    std::unique_ptr<StatusWindow> window_;
};

void print(ReportRun &run, const ReportSystem &system, bool askFirst, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // Before the dialog, so that it opens on the engine's settings and the user's choices are
    // applied last.
    configurePrinter(printer, system);
    if (askFirst) {
        QPrintDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("printDialog"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        printer.setDocName(system.jobTitle);
    }
    // Created after the dialog, so the status window is not on screen while the user is choosing.
    Status status(system, system.printingText);
    printReport(run, printer, status.progress());
}

} // namespace

ReportProject::ReportProject(const QString &name, ReportSystem &engine, QObject *parent)
    : QObject(parent), engine_(engine)
{
    setObjectName(name);
}

ReportProject::~ReportProject() = default;

void ReportProject::open()
{
    // An open project is not read again: a new projectFile takes effect after close and open. If
    // loading throws, open_ stays false.
    if (open_)
        return;
    project_ = loadProject(projectFile);
    open_ = true;
}

void ReportProject::close()
{
    project_ = Project();
    // It pointed into the project just discarded.
    selected_ = nullptr;
    open_ = false;
}

void ReportProject::addConnection(DataConnection &added)
{
    // Not owned: the connection must outlive its use by this project.
    connections_.push_back(&added);
}

// With two connections of the same name, the one added first is found. Null when none matches.
DataConnection *ReportProject::connection(const QString &name) const
{
    for (DataConnection *candidate : connections_) {
        if (candidate->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return nullptr;
}

void ReportProject::selectReport(const QString &name, const QString &notFoundMessage)
{
    // A project that is not open is refused with the same message as an unknown name. A failed
    // call also clears the earlier selection.
    selected_ = open_ ? findReport(project_, name) : nullptr;
    if (!selected_)
        throw platform::Error(notFoundMessage);
}

bool ReportProject::execute()
{
    if (!open_ || !selected_)
        throw platform::Error(QStringLiteral("No hay ningún informe seleccionado en el proyecto %1").arg(projectFile));
    Destination destination = engine_.defaultDestination;
    if (engine_.allowSetup) {
        OutputOptionsDialog dialog(engine_, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        destination = dialog.destination();
    }
    // Declared outside the switch because the preview may print from the same run after its pages
    // are recorded.
    ReportRun run(*selected_, [this](const QString &name) { return connection(name); }, variables);
    switch (destination) {
    case Destination::File: {
        if (!engine_.renderer)
            throw platform::Error(QStringLiteral("No hay ningún formato de archivo para el informe"));
        if (engine_.outputFileName.isEmpty())
            throw platform::Error(QStringLiteral("No se ha indicado el archivo del informe"));
        Status status(engine_, engine_.generatingText);
        // A copy, so the title filled in for this report does not stay in document for the next
        // one.
        DocumentProperties properties = document;
        if (properties.title.isEmpty())
            properties.title = selected_->fullName;
        writePdf(run, *engine_.renderer, engine_.outputFileName, properties, status.progress());
        break;
    }
    case Destination::Printer:
        print(run, engine_, false, nullptr);
        break;
    case Destination::Preview: {
        std::vector<QPicture> pages;
        {
            Status status(engine_, engine_.generatingText);
            pages = recordPages(run, status.progress());
        }
        // Left empty when printing is not allowed, and the preview then has no print button.
        std::function<void()> printFromPreview;
        PreviewWindow *window = nullptr;
        if (engine_.printFromPreview)
            printFromPreview = [&run, &window, this] { print(run, engine_, true, window); };
        PreviewWindow preview(engine_.previewTitle, std::move(pages), run.pageSizeMm(), engine_.previewZoom,
                              printFromPreview, QApplication::activeWindow());
        window = &preview;
        preview.setModal(engine_.modalPreview);
        preview.exec();
        break;
    }
    }
    // Cancelling the print dialog inside the preview does not change this result; false is kept
    // for the output options dialog.
    return true;
}

} // namespace report
