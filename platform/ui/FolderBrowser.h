#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QFileIconProvider;
class QFileSystemModel;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

namespace ui {

// The dialog in which the user picks a file or a folder ("Examinar"): a tree
// of folders and files whose single top item is the user's desktop folder
// (the home folder when there is none). "Aceptar" is enabled only for an
// item that exists in the file system. It opens centred on the screen, on
// the item last accepted in it; it keeps that item for as long as it lives,
// which is as long as the window that owns it.
class FolderBrowser : public QDialog {
    Q_OBJECT
public:
    explicit FolderBrowser(QWidget *parent = nullptr);
    ~FolderBrowser() override;

    // Shows the dialog modally; true when the user accepted an item.
    bool execute();
    // The item last accepted, with the platform's separators; empty before.
    QString selectedPath() const;

    // The folder at the top of the tree: the desktop folder when it exists,
    // otherwise the home folder.
    static QString defaultRoot();
    const QString &rootPath() const { return root_; }

    QTreeView *tree() const { return tree_; }
    QPushButton *okButton() const { return ok_; }
    // The tree's index of a path, invalid when it lies outside the tree.
    QModelIndex indexOf(const QString &path) const;

private:
    void currentChanged();
    QString currentPath() const;
    void acceptCurrent();
    void centreOnScreen();

    QString root_;
    QString chosen_; // absolute path, '/' separators
    std::unique_ptr<QFileIconProvider> icons_;
    QFileSystemModel *files_;
    QSortFilterProxyModel *tops_;
    QTreeView *tree_;
    QPushButton *ok_;
};

} // namespace ui
