#pragma once

#include <QString>

// What the data module's rules need of the main window, and nothing more:
// the sent box CBenviado, the expediente edit DBEdit2, the detail windows
// looked up by name, and the boxes. The main window implements it; the
// tests implement it without widgets.
class InstallationView {
public:
    virtual ~InstallationView() = default;

    // CBenviado: the sent state of the current installation as shown.
    virtual bool sentChecked() const = 0;
    // Checked and bold when sent, unchecked and regular otherwise. The box's
    // own click handler must not take this for the user's change.
    virtual void showSent(bool sent) = 0;

    // Gives the keyboard focus to the expediente edit DBEdit2.
    virtual void focusExpediente() = 0;

    // "Farmarios" or "Fderivaciones": created when absent, shown modally
    // unless it is showing already; its result is ignored.
    virtual void showDetailWindow(const QString &name) = 0;

    // A plain message box (caption "VoltaneraIEE", one OK button, no icon).
    virtual void showMessage(const QString &text) = 0;
    // The error box (error icon, the full stop rule).
    virtual void showError(const QString &text) = 0;
};
