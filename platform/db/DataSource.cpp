#include "platform/db/DataSource.h"

#include "platform/db/DataSet.h"

#include <algorithm>

namespace db {

DataLink::~DataLink() { setSource(nullptr); }

void DataLink::setSource(DataSource *source)
{
    if (source_ == source)
        return;
    if (source_)
        std::erase(source_->links_, this);
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
}

DataSource::DataSource(const QString &name, DataSet *dataSet, QObject *parent) : QObject(parent)
{
    setObjectName(name);
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    // Going away tells nobody: a destructor must not run the links' work
    // (a detail reopening on a lost connection would throw out of here).
    if (dataSet_)
        std::erase(dataSet_->sources_, this);
    dataSet_ = nullptr;
    for (DataLink *link : std::vector<DataLink *>(links_))
        link->setSource(nullptr);
}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        std::erase(dataSet_->sources_, this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->sources_.push_back(this);
    deliver(DataEvent::ActiveChanged, nullptr);
}

void DataSource::deliver(DataEvent event, Field *field)
{
    const std::vector<DataLink *> links = links_;
    for (DataLink *link : links) {
        // A link may detach others while it handles the event.
        if (std::find(links_.begin(), links_.end(), link) != links_.end())
            link->dataEvent(event, field);
    }
}

} // namespace db
