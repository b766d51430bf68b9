#pragma once

#include <QVariant>

namespace db {
class DataSet;
struct RowSpan;
} // namespace db

namespace ui {

// Where a data set read by key stands in its whole list, for a scroll bar
// over rows it does not hold: exact where the rows held reach an end of the
// list, else estimated from the current key between the lowest and the
// highest (a numeric key; rows in key order spread about evenly). Without a
// count, the position among the rows held.
qint64 listPosition(const db::DataSet &set, const db::RowSpan &span);

// The key to read from for a place in the whole list: the inverse of the
// estimate; invalid when the key is not a number or the span is unknown.
QVariant keyAtPosition(const db::RowSpan &span, qint64 position);

} // namespace ui
