#include "uninstaller/Umain.h"

#include "platform/config/MachineSettings.h"
#include "uninstaller/BinPicture.h"
#include "uninstaller/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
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
        removeShortcut(desktopFolder());
        removeShortcut(applicationsFolder());
        // Both named now: where the configuration is looked for depends on
        // the files that exist.
        const QString configuration = config::configurationLocation();
        const QString record = config::uninstallRecordLocation();
        std::optional<config::ConfigurationKey> key = config::ConfigurationKey::open();
        if (key) {
            Edit2 = key->read(QLatin1String(config::kDirectory));
            if (!isInstalledProgramFolder(Edit2))
                throw RemovalFailed{};
            moveProgramFolderToTrash();
            key.reset();
            if (!QFile::remove(configuration))
                showMessage(kRegistro);
            if (!QFile::remove(record))
                showMessage(kRegistroDesinstalacion);
        }
    } catch (...) {
        showMessage(kIncompleta);
    }
    close();
}

void TFmain::removeShortcut(const QString &folder)
{
    Edit1 = folder;
    if (!folder.isEmpty())
        QFile::remove(QDir(folder).filePath(QLatin1String(kShortcutName)));
}

void TFmain::moveProgramFolderToTrash()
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
        return;

    QProgressDialog progress(QStringLiteral("Enviando '%1' a la papelera...").arg(folder), QString(), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Eliminando..."));
    progress.setMinimumDuration(0);
    if (isLargeFolder(folder)) {
        progress.show();
        QCoreApplication::processEvents();
    }
    const bool moved = QFile::moveToTrash(folder);
    progress.close();
    if (!moved)
        QMessageBox::critical(this, QStringLiteral("Error al eliminar la carpeta"),
                              QStringLiteral("No se puede enviar la carpeta '%1' a la papelera.").arg(folder));
}

void TFmain::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QLatin1String(kProgramName), text, QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}
