/*
 * Collects the renderers for file output as plain pointers, so each must outlive its use here.
 */
#include "platform/report/ReportSystem.h"

#include <algorithm>

namespace report {

ReportSystem::ReportSystem(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

void ReportSystem::addRenderer(PdfRenderer &added)
{
    // Compared by address: a renderer added again keeps its first place.
    if (std::find(renderers_.begin(), renderers_.end(), &added) == renderers_.end())
        renderers_.push_back(&added);
    // A choice already assigned to the public member stays.
    if (!renderer)
        renderer = &added;
}

} // namespace report
