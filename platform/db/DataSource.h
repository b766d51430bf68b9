#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace db {

class DataSet;
class Field;

// What a data set tells the controls and detail data sets bound to it.
enum class DataEvent {
    ActiveChanged, // opened or closed
    StateChanged,  // browse, edit, insert
    Scrolled,      // another record became current (or a record was begun)
    RecordChanged, // the current record's values changed as a whole
    LayoutChanged, // rows were added, removed or fetched
    FieldChanged,  // one field of the current record changed
    UpdateRecord,  // about to post: write what controls hold into the fields
    CheckBrowseMode, // about to move, begin a record or refresh: details post first
};

// A control or a detail data set that follows a data source. Events are
// delivered synchronously; a link may throw platform::Error from
// UpdateRecord to stop the post (an entry that does not fit its mask).
class DataLink {
public:
    virtual ~DataLink();
    virtual void dataEvent(DataEvent event, Field *field) = 0;

    class DataSource *source() const { return source_; }
    void setSource(class DataSource *source);

private:
    class DataSource *source_ = nullptr;
};

// The link through which controls and detail data sets follow a data set.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(const QString &name, DataSet *dataSet = nullptr, QObject *parent = nullptr);
    ~DataSource() override;

    DataSet *dataSet() const { return dataSet_; }
    void setDataSet(DataSet *dataSet);

private:
    friend class DataLink;
    friend class DataSet;
    void deliver(DataEvent event, Field *field);

    DataSet *dataSet_ = nullptr;
    std::vector<DataLink *> links_;
};

} // namespace db
