// A control that logs what its data set tells it and would repaint for.
#pragma once

#include "platform/db/DataSource.h"

#include <QStringList>

namespace testing {

// The requests to write or settle pending entries (update record, check
// browse mode) are left out: they are asked of a control, not told to it.
class NotificationLog : public db::DataLink {
public:
    QStringList events;
    void dataEvent(db::DataEvent event, db::Field *) override
    {
        switch (event) {
        case db::DataEvent::ActiveChanged: events << QStringLiteral("ActiveChanged"); break;
        case db::DataEvent::StateChanged: events << QStringLiteral("StateChanged"); break;
        case db::DataEvent::Scrolled: events << QStringLiteral("Scrolled"); break;
        case db::DataEvent::RecordChanged: events << QStringLiteral("RecordChanged"); break;
        case db::DataEvent::LayoutChanged: events << QStringLiteral("LayoutChanged"); break;
        case db::DataEvent::FieldChanged: events << QStringLiteral("FieldChanged"); break;
        case db::DataEvent::UpdateRecord:
        case db::DataEvent::CheckBrowseMode: break;
        }
    }
};

} // namespace testing
