#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace uninstaller {

// The shortcut's file name, in the desktop folder and in the applications
// menu folder.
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

    // The whole removal; the program ends afterwards in every case.
    void SpeedButton1Click();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QToolButton *SpeedButton1 = nullptr;

    // The folder read last from a shell folder, and the program folder read
    // from the configuration.
    QString Edit1;
    QString Edit2;

private:
    void removeShortcut(const QString &folder);
    // Step of the folder: the confirmation, a progress window for a large
    // folder, and the trash's own error. Its outcome is not looked at.
    void moveProgramFolderToTrash();
    void showMessage(const QString &text);
};
