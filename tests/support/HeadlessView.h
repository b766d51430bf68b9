#pragma once

#include "data/InstallationView.h"

#include <QScopeGuard>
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
    // As the main window does: a window already showing is not shown again.
    void showDetailWindow(const QString &name) override
    {
        if (showing_.contains(name))
            return;
        detailWindowsShown.append(name);
        showing_.append(name);
        const auto closed = qScopeGuard([this, name] { showing_.removeOne(name); });
        if (whileDetailWindowShown)
            whileDetailWindowShown(name);
    }
    void showMessage(const QString &text) override { messages.append(text); }
    void showError(const QString &text) override { errors.append(text); }

private:
    QStringList showing_;
};

} // namespace testing
