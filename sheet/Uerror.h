#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "ERROR": the window that shows a failure of the sheet output or of its
// sending, with the failure's text in the detail box `error`. A new one for
// every failure, shown modally, destroyed when it closes.
class TFerror : public QDialog {
    Q_OBJECT
public:
    explicit TFerror(QWidget *parent = nullptr);

    // The window is freed once closed.
    void FormClose();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *error = nullptr;
    QPushButton *BitBtn1 = nullptr; // &Cerrar

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Shows a failure's message in a new Ferror, modally; returns when it closed.
// "\n\r" in the message is one line break.
void showFailure(const QString &message);
