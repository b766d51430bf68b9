#pragma once

#include <QString>
#include <QStringList>

namespace db {

// How a data set ordered by a unique key reads a window of its rows: from
// the first or the last row, or next to a key (the parameter WINDOW_KEY).
// Last and Before read in descending key order.
enum class WindowRead { First, Last, After, From, Before };

// The name of the parameter that carries the key in After, From and Before.
inline const QString kWindowKeyParam = QStringLiteral("WINDOW_KEY");
// The name of the parameter that carries the value a match looks for.
inline const QString kMatchParam = QStringLiteral("MATCH_VALUE");

// The statement that makes one such read of at most `rows` rows from a
// select given as lines: a select whose filter, if any, begins on a line of
// its own with "where" (and may go on over the following lines), and whose
// last line is "order by KEY". Empty when the select has another shape
// (grouping, unions, a filter inside the first lines, another order), which
// cannot be read by key.
QString windowStatement(const QStringList &select, const QString &key, WindowRead read, int rows);

// For a select of that shape whose column list is plain (no parentheses):
// the statement that counts its rows and gives the lowest and highest key,
// in one row; and the one that gives the key of the first row whose column
// equals the parameter MATCH_VALUE. Empty for any other shape.
QString countStatement(const QStringList &select, const QString &key);
QString matchStatement(const QStringList &select, const QString &key, const QString &column);

} // namespace db
