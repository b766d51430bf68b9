#include "platform/ui/FolderBrowser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace ui {

namespace {

QString cleanAbsolute(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Leaves, among the entries of the top folder's parent, the top folder
// alone: the tree then shows it as its one top item, which can itself be
// chosen.
class TopFolderFilter : public QSortFilterProxyModel {
public:
    TopFolderFilter(QFileSystemModel &files, const QString &top, QObject *parent)
        : QSortFilterProxyModel(parent), files_(files), top_(top)
    {
        const QString above = QFileInfo(top).dir().absolutePath();
        // The file system root has no parent folder: the model's own root
        // holds it.
        above_ = above == top ? QModelIndex() : files.index(above);
        setSourceModel(&files);
    }

    QModelIndex topParent() const { return mapFromSource(above_); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (parent != above_)
            return true;
        return files_.filePath(files_.index(row, 0, parent)) == top_;
    }

private:
    QFileSystemModel &files_;
    QString top_;
    QPersistentModelIndex above_;
};

// The desktop's icons, or the style's folder and file icons where the desktop
// offers none. The icons are made here, in the interface's thread: the
// model asks for them from its reading thread.
class IconProvider : public QFileIconProvider {
public:
    explicit IconProvider(const QStyle &style)
        : folder_(style.standardIcon(QStyle::SP_DirIcon)), file_(style.standardIcon(QStyle::SP_FileIcon))
    {
    }

    QIcon icon(IconType type) const override
    {
        const QIcon own = QFileIconProvider::icon(type);
        return !own.isNull() ? own : type == File ? file_ : folder_;
    }

    QIcon icon(const QFileInfo &info) const override
    {
        const QIcon own = QFileIconProvider::icon(info);
        return !own.isNull() ? own : info.isDir() ? folder_ : file_;
    }

private:
    QIcon folder_;
    QIcon file_;
};

} // namespace

QString FolderBrowser::defaultRoot()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return cleanAbsolute(desktop);
    return cleanAbsolute(QDir::homePath());
}

FolderBrowser::FolderBrowser(QWidget *parent)
    : QDialog(parent),
      root_(defaultRoot()),
      files_(new QFileSystemModel(this)),
      tops_(nullptr),
      tree_(new QTreeView(this)),
      ok_(nullptr)
{
    setObjectName(QStringLiteral("FolderBrowser"));
    setWindowTitle(QStringLiteral("Examinar"));
    setModal(true);

    // Files as well as folders; broken links are listed too, and cannot be
    // accepted.
    files_->setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::System);
    icons_ = std::make_unique<IconProvider>(*style());
    files_->setIconProvider(icons_.get());
    files_->setRootPath(QFileInfo(root_).dir().absolutePath());
    tops_ = new TopFolderFilter(*files_, root_, this);

    tree_->setObjectName(QStringLiteral("Tree"));
    tree_->setModel(tops_);
    tree_->setRootIndex(static_cast<TopFolderFilter *>(tops_)->topParent());
    tree_->setHeaderHidden(true);
    for (int column = 1; column < files_->columnCount(); ++column)
        tree_->hideColumn(column);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setUniformRowHeights(true);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &FolderBrowser::currentChanged);

    auto *buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setDefault(true);
    ok_->setEnabled(false);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FolderBrowser::acceptCurrent);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addWidget(buttons);
    resize(340, 400);
}

FolderBrowser::~FolderBrowser()
{
    // The model may not outlive its icon provider.
    delete files_;
}

QModelIndex FolderBrowser::indexOf(const QString &path) const
{
    const QString absolute = cleanAbsolute(path);
    if (absolute != root_ && !absolute.startsWith(root_.endsWith(QLatin1Char('/')) ? root_ : root_ + QLatin1Char('/')))
        return {};
    return tops_->mapFromSource(files_->index(absolute));
}

QString FolderBrowser::currentPath() const
{
    const QModelIndex current = tree_->currentIndex();
    return current.isValid() ? files_->filePath(tops_->mapToSource(current)) : QString();
}

void FolderBrowser::currentChanged()
{
    const QString path = currentPath();
    // Only something the file system holds can be chosen.
    ok_->setEnabled(!path.isEmpty() && QFileInfo::exists(path));
}

void FolderBrowser::acceptCurrent()
{
    const QString path = currentPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        ok_->setEnabled(false);
        return;
    }
    chosen_ = path;
    accept();
}

void FolderBrowser::centreOnScreen()
{
    // The screen of the window that owns it, where the user is looking.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

bool FolderBrowser::execute()
{
    // On the item accepted last, or on the top folder.
    QModelIndex start = chosen_.isEmpty() || !QFileInfo::exists(chosen_) ? QModelIndex() : indexOf(chosen_);
    if (!start.isValid())
        start = indexOf(root_);
    tree_->collapseAll();
    tree_->expand(indexOf(root_));
    tree_->setCurrentIndex(start);
    currentChanged();
    // Scrolled to once the tree has its size, when the dialog shows.
    QMetaObject::invokeMethod(
        this, [this] { tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter); },
        Qt::QueuedConnection);
    tree_->setFocus(Qt::OtherFocusReason);
    centreOnScreen();
    return exec() == QDialog::Accepted;
}

QString FolderBrowser::selectedPath() const { return QDir::toNativeSeparators(chosen_); }

} // namespace ui
