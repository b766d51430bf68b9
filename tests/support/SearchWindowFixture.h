// The installation search window over a started data module.
#pragma once

#include "platform/ui/Application.h"
#include "tests/support/DatosFixture.h"
#include "windows/Ubinstalacion.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace testing {

// A suite's fixture derives from it, prepares what the window will read (a
// program folder, say), then calls showWindow.
struct SearchWindowFixture {
    SearchWindowFixture() { ui::Application::useSpanish(); }
    ~SearchWindowFixture()
    {
        window.reset();
        if (f.started)
            f.datos->DataModuleDestroy();
    }

    // Shown and active as the user finds it, but without blocking: the boxes
    // it raises are the modal ones.
    void showWindow()
    {
        if (!f.started)
            return;
        window = std::make_unique<TFbinstalacion>(*f.datos);
        window->setWindowModality(Qt::NonModal);
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the search window was not activated");
    }

    DatosFixture f;
    std::unique_ptr<TFbinstalacion> window;
};

} // namespace testing
