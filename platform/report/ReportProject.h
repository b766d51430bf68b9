#pragma once

#include "platform/report/ArchivalPdf.h"
#include "platform/report/ReportModel.h"

#include <QObject>
#include <QString>

#include <map>
#include <vector>

namespace report {

class DataConnection;
class ReportSystem;

// A report project, as `RVP`: its file, loaded on open; the report selected
// in it; the data connections its reports read; and the engine that runs
// them.
//
//   RVP.close();
//   RVP.projectFile = directory + "/VoltaneraIEE.rav";
//   RVP.open();                                     // refuses naming the file
//   RVP.selectReport("Boletín de la instalación", "No se ha podido localizar el informe");
//   RVP.execute();                                  // false: the user cancelled
class ReportProject : public QObject {
    Q_OBJECT
public:
    ReportProject(const QString &name, ReportSystem &engine, QObject *parent = nullptr);
    ~ReportProject() override;

    QString projectFile;
    // Texts the program hands to its reports, by name: each <variable>
    // item prints the one it names (nothing when it is not set).
    std::map<QString, QString> variables;
    // What the PDF of a run says of itself (its title, author, subject);
    // without a title, the report's full name.
    DocumentProperties document;

    ReportSystem &engine() const { return engine_; }

    // Loads the project file; refuses with a platform::Error naming it.
    void open();
    void close();
    bool isOpen() const { return open_; }
    const Project &project() const { return project_; }

    void addConnection(DataConnection &connection);
    DataConnection *connection(const QString &name) const;

    // Selects a report by name (findReport's rule); when none matches,
    // refuses with notFoundMessage exactly.
    void selectReport(const QString &name, const QString &notFoundMessage);
    const Report *selectedReport() const { return selected_; }

    // Runs the selected report through the engine's settings: the output
    // options dialog when allowed, then the preview, the printer or the
    // file. False when the user cancelled the dialog (nothing produced).
    bool execute();

private:
    ReportSystem &engine_;
    Project project_;
    bool open_ = false;
    const Report *selected_ = nullptr;
    std::vector<DataConnection *> connections_;
};

} // namespace report
