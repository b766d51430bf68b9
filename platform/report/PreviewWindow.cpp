/*
 * Shows recorded report pages one at a time. The constructor builds the controls and then shows
 * page 1; from there the navigation buttons go through showPage, which clamps the number, has
 * renderPage draw that page's picture into a fresh image, and brings the label and buttons into
 * line. Pages are drawn when they are asked for, not in advance. The print button just calls the
 * function handed in.
 */
#include "platform/report/PreviewWindow.h"

#include "platform/report/ReportRun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

PreviewWindow::PreviewWindow(const QString &title, std::vector<QPicture> pages, QSizeF pageSizeMm, int zoom,
                             std::function<void()> print, QWidget *parent)
    : QDialog(parent), pages_(std::move(pages)), pageSizeMm_(pageSizeMm), zoom_(zoom), print_(std::move(print))
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(title);
    setModal(true);
    // The member is tested because the parameter has already been moved from. The controls must
    // exist before showPage, which uses the label and the buttons without checking them.
    createControls(static_cast<bool>(print_));
    showPage(1);
}

void PreviewWindow::createControls(bool canPrint)
{
    const auto button = [this](const char *name, QStyle::StandardPixmap icon, const QString &hint) {
        auto *tool = new QToolButton(this);
        tool->setObjectName(QLatin1String(name));
        tool->setIcon(style()->standardIcon(icon));
        tool->setToolTip(hint);
        tool->setAccessibleName(hint);
        return tool;
    };
    first_ = button("firstPage", QStyle::SP_MediaSkipBackward, QStringLiteral("Primera página"));
    prior_ = button("priorPage", QStyle::SP_MediaSeekBackward, QStringLiteral("Página anterior"));
    next_ = button("nextPage", QStyle::SP_MediaSeekForward, QStringLiteral("Página siguiente"));
    last_ = button("lastPage", QStyle::SP_MediaSkipForward, QStringLiteral("Última página"));
    connect(first_, &QToolButton::clicked, this, [this] { showPage(1); });
    // On page 1 this asks for page 0; showPage clamps it, so no range check is needed here.
    connect(prior_, &QToolButton::clicked, this, [this] { showPage(current_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { showPage(current_ + 1); });
    connect(last_, &QToolButton::clicked, this, [this] { showPage(pageCount()); });
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));

    auto *bar = new QHBoxLayout;
    for (QToolButton *tool : {first_, prior_, next_, last_})
        bar->addWidget(tool);
    bar->addWidget(pageLabel_);
    bar->addStretch(1);
    // Without a print function there is no button and printButton_ stays null, so the empty
    // function is never called.
    if (canPrint) {
        printButton_ = new QToolButton(this);
        printButton_->setObjectName(QStringLiteral("printButton"));
        printButton_->setText(QStringLiteral("&Imprimir..."));
        printButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(printButton_, &QToolButton::clicked, this, [this] { print_(); });
        bar->addWidget(printButton_);
    }
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setText(QStringLiteral("&Cerrar"));
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    bar->addWidget(close);

    // Created without a parent because the scroll area takes ownership of it in setWidget.
    image_ = new QLabel;
    image_->setObjectName(QStringLiteral("pageImage"));
    image_->setAlignment(Qt::AlignCenter);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(image_);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);
    resize(900, 1000);
}

QImage PreviewWindow::renderPage(int page) const
{
    // At 100 % a millimetre of paper is a millimetre of screen.
    const double dpi = logicalDpiX() * zoom_ / 100.0;
    // A4 at 96 dpi and zoom 100: 210 * 96 / 25.4 gives 794 pixels across and 297 * 96 / 25.4 gives
    // 1123 down; zoom 50 works with 48 dpi.
    const QSize size(qRound(pageSizeMm_.width() * dpi / 25.4), qRound(pageSizeMm_.height() * dpi / 25.4));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The picture is replayed through this scale, so text and lines are drawn at the zoomed size
    // instead of being enlarged as pixels.
    painter.scale(dpi / kLayoutDpi, dpi / kLayoutDpi);
    painter.drawPicture(0, 0, pages_[static_cast<std::size_t>(page - 1)]);
    return image;
}

void PreviewWindow::showPage(int page)
{
    // With no pages the clamp below would get an upper bound of 0 under its lower bound of 1,
    // which is undefined. current_ keeps its initial 0.
    if (pages_.empty()) {
        pageLabel_->setText(QStringLiteral("Sin páginas"));
        for (QToolButton *tool : {first_, prior_, next_, last_})
            tool->setEnabled(false);
        return;
    }
    current_ = std::clamp(page, 1, pageCount());
    image_->setPixmap(QPixmap::fromImage(renderPage(current_)));
    pageLabel_->setText(QStringLiteral("Página %1 de %2").arg(current_).arg(pageCount()));
    first_->setEnabled(current_ > 1);
    prior_->setEnabled(current_ > 1);
    next_->setEnabled(current_ < pageCount());
    last_->setEnabled(current_ < pageCount());
}

} // namespace report
