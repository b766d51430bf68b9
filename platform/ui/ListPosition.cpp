#include "platform/ui/ListPosition.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

bool numeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Double: return true;
    default: return false;
    }
}

} // namespace

qint64 listPosition(const db::DataSet &set, const db::RowSpan &span)
{
    const int row = std::max(set.recNo(), 0);
    if (!span.known() || set.heldFromFirst())
        return row;
    const qint64 last = std::max<qint64>(span.count - 1, 0);
    const qint64 after = set.recordCount() - 1 - row; // rows held after the current one
    if (set.allFetched())
        return std::max<qint64>(last - after, 0);
    const db::Field *key = set.windowKeyField();
    const QVariant value = key ? key->value() : QVariant();
    qint64 estimate = last / 2;
    if (numeric(value) && numeric(span.lowKey) && numeric(span.highKey)) {
        const double low = span.lowKey.toDouble(), high = span.highKey.toDouble();
        if (high > low)
            estimate = std::llround((value.toDouble() - low) / (high - low) * static_cast<double>(last));
    }
    // Not the first rows (they are not held), nor the last ones. A count
    // older than the rows held (others saved rows since) may leave no room
    // between the two: the rows held then decide.
    const qint64 low = std::min<qint64>(row + 1, last);
    const qint64 high = std::max<qint64>(last - after - 1, low);
    return std::clamp<qint64>(estimate, low, high);
}

QVariant keyAtPosition(const db::RowSpan &span, qint64 position)
{
    if (!span.known() || span.count < 2 || !numeric(span.lowKey) || !numeric(span.highKey))
        return {};
    const double low = span.lowKey.toDouble(), high = span.highKey.toDouble();
    const double share = static_cast<double>(position) / static_cast<double>(span.count - 1);
    const double key = low + std::clamp(share, 0.0, 1.0) * (high - low);
    if (span.lowKey.typeId() == QMetaType::Double)
        return key;
    return static_cast<qlonglong>(std::llround(key));
}

} // namespace ui
