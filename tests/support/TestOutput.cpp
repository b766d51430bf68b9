/*
 * Makes the output folder on each request and saves widget pictures in it; a folder that cannot be
 * made shows as a failed save.
 */
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testing {

QString outputFolder()
{
    const QString folder = qEnvironmentVariable("VOLTANERA_TEST_OUTPUT", QStringLiteral(VOLTANERA_DEFAULT_TEST_OUTPUT));
    QDir().mkpath(folder);
    return folder;
}

bool saveScreenshot(QWidget *widget, const QString &name)
{
    return widget->grab().save(outputFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace testing
