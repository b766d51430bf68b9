#pragma once

#include "platform/report/ReportModel.h"

namespace report {

// Reads a report project file. A missing or unreadable file, or one that
// does not parse (malformed XML, an unknown element or attribute value), is
// refused with a platform::Error naming the file, and the line for a parse
// error.
Project loadProject(const QString &fileName);

} // namespace report
