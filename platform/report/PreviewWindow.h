#pragma once

#include <QDialog>
#include <QPicture>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;

namespace report {

// The preview window: one page at a time at the zoom given, with buttons to
// the first, previous, next and last page and, when allowed, to print.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(const QString &title, std::vector<QPicture> pages, QSizeF pageSizeMm, int zoom,
                  std::function<void()> print, QWidget *parent = nullptr);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    int currentPage() const { return current_; } // 1-based
    void showPage(int page);

private:
    void createControls(bool canPrint);
    QImage renderPage(int page) const;

    std::vector<QPicture> pages_;
    QSizeF pageSizeMm_;
    int zoom_;
    std::function<void()> print_;
    int current_ = 0;
    QLabel *pageLabel_ = nullptr;
    QLabel *image_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QToolButton *first_ = nullptr, *prior_ = nullptr, *next_ = nullptr, *last_ = nullptr, *printButton_ = nullptr;
};

} // namespace report
