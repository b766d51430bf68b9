// Reading and dropping down a lookup list as the user does.
#pragma once

#include "platform/ui/DBLookupComboBox.h"

#include <QAbstractItemView>
#include <QStringList>
#include <QTest>

namespace testing {

// The entries the list offers, as shown.
inline QStringList entries(const ui::DBLookupComboBox &box)
{
    QStringList result;
    for (int row = 0; row < box.count(); ++row)
        result.append(box.itemText(row));
    return result;
}

// Drops the list down with the mouse.
inline bool dropDown(ui::DBLookupComboBox &box)
{
    QTest::mouseClick(&box, Qt::LeftButton);
    return QTest::qWaitFor([&] { return box.view()->isVisible(); });
}

} // namespace testing
