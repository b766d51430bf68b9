#pragma once

#include "platform/report/ReportSystem.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QCheckBox;
class QPushButton;

namespace report {

// The output options dialog: destination (printer, preview, file), the
// printer's copies, collation, duplex and set-up, and the file's format and
// name. It starts from the engine's settings (the default destination
// preselected) and, when accepted, writes the choices back into them.
class OutputOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OutputOptionsDialog(ReportSystem &system, QWidget *parent = nullptr);

    // Object names, for tests and for the users of assistive technology.
    static constexpr const char *printerName = "printerRadio";
    static constexpr const char *previewName = "previewRadio";
    static constexpr const char *fileName = "fileRadio";

    // The destination chosen (the default one until the user changes it).
    Destination destination() const;

    void accept() override;

private:
    void createControls();
    void layoutControls();
    void updateEnabled();
    void chooseFile();
    void setUpPrinter();

    ReportSystem &system_;
    QButtonGroup *destinations_ = nullptr;
    QComboBox *format_ = nullptr;
    QLineEdit *file_ = nullptr;
    QPushButton *browse_ = nullptr;
    QSpinBox *copies_ = nullptr;
    QCheckBox *collate_ = nullptr;
    QComboBox *duplex_ = nullptr;
    QPushButton *setup_ = nullptr;
    QString printerName_;
};

} // namespace report
