#include "uninstaller/Umain.h"

#include "platform/config/MachineSettings.h"
#include "uninstaller/BinPicture.h"
#include "uninstaller/ProgramFolder.h"
#include "uninstaller/UninstallRecord.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>

namespace uninstaller {

QString desktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

QString applicationsFolder() { return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation); }

} // namespace uninstaller

using namespace uninstaller;

namespace {

const QString kIncompleta = QStringLiteral("No se ha podido eliminar completamente la instalación");
const QString kRegistro = QStringLiteral("No se ha podido borrar el registro de la aplicación");
const QString kRegistroDesinstalacion =
    QStringLiteral("No se ha podido borrar el registro de desistalación de la aplicación");

// Ends the removal where it is; the click reports it.
struct RemovalFailed {};

// Above this many entries the move to the trash may copy for a while (a
// trash on another file system): the progress window is shown.
constexpr int kLargeFolder = 500;

bool isLargeFolder(const QString &folder)
{
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    int count = 0;
    while (entries.hasNext() && count < kLargeFolder) {
        entries.next();
        ++count;
    }
    return count >= kLargeFolder;
}

// The database's file when the setting names one of this machine's file
// system: a path, or host:/path (of another host, the check is only stricter).
QString databaseFile(const QString &setting)
{
    if (setting.startsWith(QLatin1Char('/')))
        return setting;
    const qsizetype colon = setting.indexOf(QLatin1Char(':'));
    const QString path = colon > 0 ? setting.mid(colon + 1) : QString();
    return path.startsWith(QLatin1Char('/')) ? path : QString();
}

// Refuses the program folder unless it is one of ours, holds none of the
// user's records and is the folder the record names.
void checkProgramFolder(const config::MachineSettings &settings, const UninstallRecord &record)
{
    const QStringList records{record.dataLocation, settings.Impresos, databaseFile(settings.Basededatos)};
    if (!isInstalledProgramFolder(settings.Directory, records))
        throw RemovalFailed{};
    if (record.installLocation && !isSameFolder(settings.Directory, *record.installLocation))
        throw RemovalFailed{};
}

// A shortcut or menu entry an installation writes: a desktop entry file, or
// a link, named by its full path. Never a folder, whatever a record says.
// Only the program's own icon files go, whatever else a record (a file the
// user can edit) may name.
bool isOurIcon(const QString &path)
{
    const QFileInfo icon(path);
    return QDir::isAbsolutePath(path) && path.contains(QLatin1String("/icons/")) &&
           (icon.fileName() == QLatin1String("es.brantec.VoltaneraIEE.png") ||
            icon.fileName() == QLatin1String("es.brantec.VoltaneraIEE.svg")) &&
           (icon.isSymLink() || icon.isFile());
}

bool isShortcut(const QString &path)
{
    const QFileInfo entry(path);
    return QDir::isAbsolutePath(path) && entry.fileName().endsWith(QLatin1String(".desktop")) &&
           (entry.isSymLink() || entry.isFile());
}

} // namespace

TFmain::TFmain(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Fmain"));
    setWindowTitle(QStringLiteral("Desinstación de Voltanera I.E.E."));
    setFixedSize(373, 115);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    setFont(font);

    Label1 = new QLabel(
        QStringLiteral("Desinstación de la apliciación de Voltanera para el envío de impresos de "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 360, 16);
    Label2 = new QLabel(QStringLiteral("Instalaciones Eléctricas de Enlace."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 26, 360, 16);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Desinstalar"));
    SpeedButton1->setIcon(binPicture());
    SpeedButton1->setIconSize(QSize(32, 32));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont caption = font;
    caption.setPixelSize(16);
    SpeedButton1->setFont(caption);
    SpeedButton1->setGeometry(width() - 143 - 8, height() - 43 - 8, 143, 43);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFmain::SpeedButton1Click);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFmain::SpeedButton1Click()
{
    try {
        // Both named now: where the configuration is looked for depends on
        // the files that exist.
        const QString configuration = config::configurationLocation();
        const QString recordFile = config::uninstallRecordLocation();
        const UninstallRecord record = UninstallRecord::read(recordFile);
        std::optional<config::ConfigurationKey> key = config::ConfigurationKey::open();
        if (!key) {
            // Removed already: what is left of the shortcuts.
            removeShortcuts(record);
        } else {
            if (record.state == UninstallRecord::State::Unreadable)
                throw RemovalFailed{};
            // A system-wide installation's folder is the administrator's.
            if (!record.isSystemWide()) {
                const config::MachineSettings settings = config::readMachineSettings(*key);
                Edit2 = settings.Directory;
                checkProgramFolder(settings, record);
                if (!moveProgramFolderToTrash()) {
                    close();
                    return;
                }
            }
            key.reset();
            removeShortcuts(record);
            if (!QFile::remove(configuration))
                showMessage(kRegistro);
            if (!QFile::remove(recordFile))
                showMessage(kRegistroDesinstalacion);
        }
    } catch (...) {
        showMessage(kIncompleta);
    }
    close();
}

void TFmain::removeShortcuts(const UninstallRecord &record)
{
    const QStringList shortcuts = record.shortcuts.value_or(QStringList{
        QDir(desktopFolder()).filePath(QLatin1String(kShortcutName)),
        QDir(applicationsFolder()).filePath(QLatin1String(kShortcutName)),
    });
    for (const QString &shortcut : shortcuts) {
        Edit1 = QFileInfo(shortcut).path();
        if (isShortcut(shortcut))
            QFile::remove(shortcut);
    }
    for (const QString &icon : record.icons)
        if (isOurIcon(icon))
            QFile::remove(icon);
}

bool TFmain::moveProgramFolderToTrash()
{
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(Edit2));
    QMessageBox confirm(QMessageBox::Question, QStringLiteral("Confirmar eliminación de carpeta"),
                        QStringLiteral("¿Está seguro de que desea enviar la carpeta '%1' y todo su contenido a la "
                                       "papelera?")
                            .arg(folder),
                        QMessageBox::NoButton, this);
    QPushButton *yes = confirm.addButton(QStringLiteral("&Sí"), QMessageBox::YesRole);
    confirm.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    confirm.setDefaultButton(yes);
    confirm.exec();
    if (confirm.clickedButton() != yes)
        return false;

    QProgressDialog progress(QStringLiteral("Enviando '%1' a la papelera...").arg(folder), QString(), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Eliminando..."));
    progress.setMinimumDuration(0);
    if (isLargeFolder(folder)) {
        progress.show();
        QCoreApplication::processEvents();
    }
    const bool moved = QFile::moveToTrash(folder);
    progress.close();
    if (!moved) {
        QMessageBox::critical(this, QStringLiteral("Error al eliminar la carpeta"),
                              QStringLiteral("No se puede enviar la carpeta '%1' a la papelera.").arg(folder));
        throw RemovalFailed{};
    }
    return true;
}

void TFmain::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QLatin1String(kProgramName), text, QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}
