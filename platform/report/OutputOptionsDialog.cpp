/*
 * Lets the user choose where a report goes and with which printer or file settings. The
 * constructor fills the controls from the ReportSystem, and from then on the choices live in the
 * controls and in printerName_. Changing the destination enables the group of controls that
 * applies to it, while the file and printer dialogs only feed their results back into the
 * controls. The ReportSystem is written in accept alone, after the file checks have passed, so
 * cancelling leaves it as it was.
 */
#include "platform/report/OutputOptionsDialog.h"

#include "platform/Error.h"
#include "platform/report/PdfRenderer.h"
#include "platform/ui/MessageBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace report {

OutputOptionsDialog::OutputOptionsDialog(ReportSystem &system, QWidget *parent)
    : QDialog(parent), system_(system), printerName_(system.printerName)
{
    setObjectName(QStringLiteral("OutputOptionsDialog"));
    setWindowTitle(system_.setupTitle);
    setModal(true);
    // The order matters: layoutControls places the widgets that createControls makes, and
    // updateEnabled dereferences them.
    createControls();
    layoutControls();
    updateEnabled();
}

void OutputOptionsDialog::createControls()
{
    destinations_ = new QButtonGroup(this);
    const struct {
        Destination destination;
        const char *name;
        QString caption;
        bool allowed;
    } choices[] = {
        {Destination::Printer, printerName, QStringLiteral("&Impresora"), system_.allowPrinter},
        {Destination::Preview, previewName, QStringLiteral("&Vista previa"), system_.allowPreview},
        {Destination::File, fileName, QStringLiteral("&Archivo"), system_.allowFile},
    };
    for (const auto &choice : choices) {
        auto *radio = new QRadioButton(choice.caption, this);
        radio->setObjectName(QLatin1String(choice.name));
        radio->setEnabled(choice.allowed);
        destinations_->addButton(radio, static_cast<int>(choice.destination));
    }
    if (auto *preselected = destinations_->button(static_cast<int>(system_.defaultDestination)))
        preselected->setChecked(true);
    // Connected after the preselection above: checking a button with the signal already connected
    // would run updateEnabled while the other control pointers are still null. A change of choice
    // emits the signal for both the button left and the one taken, which is why updateEnabled
    // works from the current choice and not from the signal's arguments.
    connect(destinations_, &QButtonGroup::idToggled, this, [this] { updateEnabled(); });

    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("formatCombo"));
    for (PdfRenderer *renderer : system_.renderers()) {
        // Each item carries its renderer as a QObject pointer, which chooseFile and accept cast
        // back. If no renderer matches the current one, the combo box stays on its first item.
        format_->addItem(QStringLiteral("%1 (%2)").arg(renderer->displayName, renderer->filePattern),
                         QVariant::fromValue(static_cast<QObject *>(renderer)));
        if (renderer == system_.renderer)
            format_->setCurrentIndex(format_->count() - 1);
    }
    file_ = new QLineEdit(system_.outputFileName, this);
    file_->setObjectName(QStringLiteral("fileEdit"));
    browse_ = new QPushButton(QStringLiteral("&Examinar..."), this);
    browse_->setObjectName(QStringLiteral("browseButton"));
    connect(browse_, &QPushButton::clicked, this, &OutputOptionsDialog::chooseFile);

    copies_ = new QSpinBox(this);
    copies_->setObjectName(QStringLiteral("copiesSpin"));
    // The range is set before the value because a spin box clamps what it is given: under its
    // default maximum of 99, a setting of 150 would become 99. A setting of 0 is raised to 1.
    copies_->setRange(1, 999);
    copies_->setValue(std::max(1, system_.copies));
    // Each letter names one control: "&Impresora" keeps I and "&Copias" C,
    // the rest take another of their own.
    collate_ = new QCheckBox(QStringLiteral("In&tercalar"), this);
    collate_->setObjectName(QStringLiteral("collateCheck"));
    collate_->setChecked(system_.collate);
    duplex_ = new QComboBox(this);
    duplex_->setObjectName(QStringLiteral("duplexCombo"));
    duplex_->addItem(QStringLiteral("Una cara"), QPrinter::DuplexNone);
    duplex_->addItem(QStringLiteral("Doble cara, borde largo"), QPrinter::DuplexLongSide);
    duplex_->addItem(QStringLiteral("Doble cara, borde corto"), QPrinter::DuplexShortSide);
    // findData gives -1 for a mode that is not in the list, such as DuplexAuto; that selects entry
    // 0, single-sided, which accept then writes back.
    duplex_->setCurrentIndex(std::max(0, duplex_->findData(system_.duplex)));
    setup_ = new QPushButton(QStringLiteral("Configurar im&presora..."), this);
    setup_->setObjectName(QStringLiteral("setupButton"));
    connect(setup_, &QPushButton::clicked, this, &OutputOptionsDialog::setUpPrinter);
}

void OutputOptionsDialog::layoutControls()
{
    auto *destinationBox = new QGroupBox(QStringLiteral("Destino"), this);
    auto *destinationLayout = new QVBoxLayout(destinationBox);
    for (QAbstractButton *button : destinations_->buttons())
        destinationLayout->addWidget(button);

    auto *printerBox = new QGroupBox(QStringLiteral("Impresora"), this);
    auto *printerLayout = new QFormLayout(printerBox);
    printerLayout->addRow(QStringLiteral("&Copias:"), copies_);
    printerLayout->addRow(QString(), collate_);
    printerLayout->addRow(QStringLiteral("Ca&ras:"), duplex_);
    printerLayout->addRow(QString(), setup_);

    auto *fileBox = new QGroupBox(QStringLiteral("Archivo"), this);
    auto *fileLayout = new QFormLayout(fileBox);
    fileLayout->addRow(QStringLiteral("&Formato:"), format_);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    // The form layout makes a label the buddy of a field that is a widget, but this field is a
    // nested layout, so the label is built by hand for its shortcut to reach the line edit.
    auto *fileLabel = new QLabel(QStringLiteral("&Nombre:"), fileBox);
    fileLabel->setBuddy(file_);
    fileLayout->addRow(fileLabel, fileRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &OutputOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OutputOptionsDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(destinationBox);
    top->addWidget(printerBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fileBox);
    layout->addWidget(buttons);
    file_->setMinimumWidth(260);
}

Destination OutputOptionsDialog::destination() const
{
    return static_cast<Destination>(destinations_->checkedId());
}

void OutputOptionsDialog::updateEnabled()
{
    // A preview uses the printer settings too, so it enables the same controls as the printer.
    const bool printer = destination() == Destination::Printer || destination() == Destination::Preview;
    const bool file = destination() == Destination::File;
    // The list type is spelled out because the pointers are of different widget classes and no
    // common type could be deduced. Disabled controls keep their values.
    for (QWidget *control : std::initializer_list<QWidget *>{copies_, collate_, duplex_, setup_})
        control->setEnabled(printer);
    for (QWidget *control : std::initializer_list<QWidget *>{format_, file_, browse_})
        control->setEnabled(file);
}

void OutputOptionsDialog::chooseFile()
{
    // With no renderers the combo box has no data and the cast gives null; the dialog then opens
    // without a filter and the chosen name is taken unchanged.
    auto *renderer = qobject_cast<PdfRenderer *>(format_->currentData().value<QObject *>());
    const QString filter = renderer ? QStringLiteral("%1 (%2)").arg(renderer->displayName, renderer->filePattern) : QString();
    QFileDialog dialog(this, QStringLiteral("Guardar como"), file_->text(), filter);
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The question comes once, when the options are accepted.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        file_->setText(renderer ? renderer->withExtension(dialog.selectedFiles().constFirst()) : dialog.selectedFiles().constFirst());
}

void OutputOptionsDialog::setUpPrinter()
{
    // This printer object only carries settings into the print dialog and back; nothing is printed
    // with it. Without a name it stands for the system's default printer.
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName_.isEmpty())
        printer.setPrinterName(printerName_);
    printer.setCopyCount(copies_->value());
    printer.setCollateCopies(collate_->isChecked());
    printer.setDuplex(static_cast<QPrinter::DuplexMode>(duplex_->currentData().toInt()));
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("printDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The name has no control of its own, so it is kept in printerName_ until accept, and opening
    // the set-up again starts from it. The copy count passes through the spin box and is held to 1
    // to 999.
    printerName_ = printer.printerName();
    copies_->setValue(printer.copyCount());
    collate_->setChecked(printer.collateCopies());
    duplex_->setCurrentIndex(std::max(0, duplex_->findData(printer.duplex())));
}

void OutputOptionsDialog::accept()
{
    // Each early return below leaves the dialog open and the ReportSystem unchanged, so the checks
    // must stay ahead of the first assignment.
    if (destination() == Destination::File) {
        auto *renderer = qobject_cast<PdfRenderer *>(format_->currentData().value<QObject *>());
        if (!renderer || file_->text().trimmed().isEmpty()) {
            QMessageBox::warning(this, windowTitle(), QStringLiteral("Indique el formato y el nombre del archivo"));
            return;
        }
        // The extension is added before the existence check, so the question is about the file
        // that will be written: "hoja" with the pattern "*.pdf" is checked as "hoja.pdf".
        const QString chosen = renderer->withExtension(file_->text().trimmed());
        // The name may be carried over from an earlier run (another
        // installation's sheet): nothing is replaced without asking.
        if (QFileInfo::exists(chosen) && !ui::askReplaceFile(chosen))
            return;
        system_.renderer = renderer;
        system_.throughRenderer = true;
        system_.outputFileName = chosen;
    }
    // The printer settings are stored for every destination, a file included. The destination
    // itself is not stored: the caller reads it from destination().
    system_.printerName = printerName_;
    system_.copies = copies_->value();
    system_.collate = collate_->isChecked();
    system_.duplex = static_cast<QPrinter::DuplexMode>(duplex_->currentData().toInt());
    // Called last, so that whoever is told of the acceptance finds the settings already in place.
    QDialog::accept();
}

} // namespace report
