/*
 * Lays out one centred label, and rebuilds its text from the caller's pattern on each showPage()
 * call, so no earlier page number stays behind.
 */
#include "platform/report/StatusWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace report {

StatusWindow::StatusWindow(const QString &title, QWidget *parent) : QDialog(parent), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("StatusWindow"));
    setWindowTitle(title);
    label_->setObjectName(QStringLiteral("statusLabel"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setMinimumWidth(260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(label_);
}

void StatusWindow::showPage(const QString &pattern, int page)
{
    QString text = pattern;
    // Page 3 turns "Hoja %p" into "Hoja 3"; a pattern without %p is shown as it is.
    text.replace(QLatin1String("%p"), QString::number(page));
    label_->setText(text);
}

QString StatusWindow::text() const
{
    return label_->text();
}

} // namespace report
