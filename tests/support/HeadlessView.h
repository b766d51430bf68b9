#pragma once

#include "data/InstallationView.h"

#include <QStringList>

#include <functional>

namespace testing {

// The main window's side of the data module's rules, without widgets: it
// records what the rules asked for, so tests can assert it.
class HeadlessView : public InstallationView {
public:
    bool sent = false;
    bool sentBold = false;
    int expedienteFocused = 0;
    QStringList detailWindowsShown;
    QStringList messages;
    QStringList errors;
    // What a detail window does while it is shown (it is modal).
    std::function<void(const QString &)> whileDetailWindowShown;

    bool sentChecked() const override { return sent; }
    void showSent(bool value) override
    {
        sent = value;
        sentBold = value;
    }
    void focusExpediente() override { ++expedienteFocused; }
    void showDetailWindow(const QString &name) override
    {
        detailWindowsShown.append(name);
        if (whileDetailWindowShown)
            whileDetailWindowShown(name);
    }
    void showMessage(const QString &text) override { messages.append(text); }
    void showError(const QString &text) override { errors.append(text); }
};

} // namespace testing
