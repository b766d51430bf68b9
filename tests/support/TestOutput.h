#pragma once

#include <QString>

class QWidget;

namespace testing {

// Where a test leaves what a person looks at afterwards (screenshots, PDFs):
// VOLTANERA_TEST_OUTPUT, as CTest sets it, else test-output in the build
// folder; never the folder the test happens to be started from. Made when
// missing.
QString outputFolder();

// A picture of the widget as outputFolder()/NAME.png; false when it could not
// be written.
bool saveScreenshot(QWidget *widget, const QString &name);

} // namespace testing
