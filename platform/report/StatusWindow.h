#pragma once

#include <QDialog>

class QLabel;

namespace report {

// The status window shown while pages are generated or printed: the text
// given with %p replaced by the page number.
class StatusWindow : public QDialog {
    Q_OBJECT
public:
    StatusWindow(const QString &title, QWidget *parent = nullptr);

    void showPage(const QString &pattern, int page);
    QString text() const;

private:
    QLabel *label_;
};

} // namespace report
