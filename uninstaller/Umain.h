#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace uninstaller {

struct UninstallRecord;

// The shortcut's file name, in the desktop folder and in the applications
// menu folder, where installations without an uninstall record put it.
inline constexpr const char *kShortcutName = "Voltanera IEE.desktop";
// The caption of the program's message boxes: its file name.
inline constexpr const char *kProgramName = "Desinstalar";

QString desktopFolder();
QString applicationsFolder();

} // namespace uninstaller

// The uninstaller's only window: two lines of text and the button that
// removes the installation and ends the program.
class TFmain : public QWidget {
    Q_OBJECT
public:
    explicit TFmain(QWidget *parent = nullptr);

    // The whole removal; the program ends afterwards in every case. Nothing
    // is removed unless the program folder has gone to the trash, or the
    // program is the system's and has no folder of this user's.
    void SpeedButton1Click();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QToolButton *SpeedButton1 = nullptr;

    // The folder of the shortcut looked at last, and the program folder read
    // from the configuration.
    QString Edit1;
    QString Edit2;

private:
    // The shortcuts and menu entries the record names, or the two of an
    // installation without one, and the icons it names; those already gone
    // are no failure.
    void removeShortcuts(const uninstaller::UninstallRecord &record);
    // Step of the folder: the confirmation, a progress window for a large
    // folder, and the trash's own error. False when the user declines; a
    // failed move ends the removal (RemovalFailed).
    bool moveProgramFolderToTrash();
    void showMessage(const QString &text);
};
