/*
 * Names a PDF renderer and completes file names from its file pattern.
 */
#include "platform/report/PdfRenderer.h"

#include <QFileInfo>

namespace report {

PdfRenderer::PdfRenderer(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

QString PdfRenderer::withExtension(const QString &fileName) const
{
    // With "*.pdf", "hoja" becomes "hoja.pdf", while "hoja.v2" already has a suffix and stays.
    const QString extension = filePattern.section(QLatin1Char('.'), -1);
    if (fileName.isEmpty() || extension.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + extension;
}

} // namespace report
