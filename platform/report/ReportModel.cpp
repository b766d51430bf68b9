/*
 * Finds a report by name. The pointer returned points into project.reports and is valid only while
 * that vector stays unchanged.
 */
#include "platform/report/ReportModel.h"

namespace report {

const Report *findReport(const Project &project, const QString &name)
{
    for (const Report &report : project.reports) {
        if (report.fullName.compare(name, Qt::CaseInsensitive) == 0
            || report.name.compare(name, Qt::CaseInsensitive) == 0)
            return &report;
    }
    return nullptr;
}

} // namespace report
