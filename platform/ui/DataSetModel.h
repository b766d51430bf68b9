#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace db {
class DataSet;
class DataSource;
class Field;
enum class DataEvent;
} // namespace db

namespace ui {

// A data set seen as a table for the grid: one row per fetched record, one
// column per configured field (every field when none is configured). Rows
// are fetched as the view needs them. The model only reads: the grid writes
// what the user types through the fields themselves, so that the rules
// refuse exactly as they do for any other control.
//
// The row count follows the data set's by adding or removing rows at the
// end and telling that every row may have changed: the columns (and the
// widths the user gave them) survive the data set being closed, reopened
// and moved about.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString title;
        int width = 64; // pixels
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    // What the row indicator shows for a row.
    enum class Indicator { None, Current, Edit, Insert };

    explicit DataSetModel(QObject *parent = nullptr);
    ~DataSetModel() override;

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const;
    db::DataSet *dataSet() const; // nullptr when there is none
    bool active() const;

    void addColumn(const Column &column);
    const std::vector<Column> &columns() const { return shown_; }
    db::Field *field(int column) const; // nullptr while closed or unknown
    int columnOfField(const QString &fieldName) const; // -1 when not shown

    // Editing in place: refused for the whole grid when read-only, and for a
    // data set that cannot write its rows back (a query).
    void setReadOnly(bool readOnly);
    bool readOnly() const { return readOnly_; }
    bool canModify() const;
    bool canEdit(int column) const;

    void setHint(const QString &hint) { hint_ = hint; }

    Indicator indicator(int row) const;

    // True while the model adds or removes rows to follow the data set: the
    // view's current cell moves then by itself, and must not move the data
    // set.
    bool following() const { return following_; }

    // Told of every event of the data set once the model has followed it.
    // For UpdateRecord it may throw platform::Error to stop the post.
    std::function<void(db::DataEvent)> onDataEvent;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    class Link;
    void dataEvent(db::DataEvent event);
    void followRows();
    void followColumns();

    std::unique_ptr<Link> link_;
    std::vector<Column> configured_;
    std::vector<Column> shown_;
    int rows_ = 0;
    bool readOnly_ = false;
    bool following_ = false;
    QString hint_;
};

} // namespace ui
