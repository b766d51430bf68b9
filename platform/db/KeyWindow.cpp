/*
 * Rewrites a select given as lines into smaller statements that read it by key: a window of rows,
 * a count with the key's limits, or the key of the first match. Each public function has split()
 * check the shape and separate the filter, then filtered() puts the parts together with the extra
 * condition. An empty result tells the caller that the select cannot be rewritten. Key and column
 * names go into the text as given, while the values compared travel as named parameters.
 */
#include "platform/db/KeyWindow.h"

#include <QRegularExpression>

namespace db {

namespace {

// Words that would make the added key condition or order wrong where they
// appear: the statement is then read through one cursor.
const QRegularExpression kClausesOfSelect(QStringLiteral("\\b(where|order|group|having|union|rows|plan)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
// "where" is missing from this list because a filter may hold a subselect with its own. A listed
// word inside a quoted text also counts, which only makes the select be refused.
const QRegularExpression kClausesOfFilter(QStringLiteral("\\b(order|group|having|union|rows|plan)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kWhere(QStringLiteral("^where\\b"), QRegularExpression::CaseInsensitiveOption);
// The column list of a plain select: what a count puts its own in place of.
const QRegularExpression kColumnList(QStringLiteral("^select\\s+([^()]*?)\\s+from\\b"),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);

// A select ordered by a unique key, split where conditions are added: what
// comes before the filter, and the filter without its "where".
struct KeyedSelect {
    QString head;
    QString filter;
    // Stays false in the empty result of an early return, which is how split() refuses a select.
    bool valid = false;
};

// The lines "select ID, NAME", "from T", "where A = 1", "order by ID" with key ID give the head
// "select ID, NAME\nfrom T" and the filter "A = 1".
KeyedSelect split(const QStringList &select, const QString &key)
{
    int last = static_cast<int>(select.size()) - 1;
    while (last >= 0 && select[last].trimmed().isEmpty())
        --last;
    // The order must be the key alone: "order by ID desc" or "order by ID, NAME" is refused. An
    // order line with nothing before it is refused too, as it leaves no head.
    if (last <= 0 || key.isEmpty() ||
        select[last].simplified().compare(QStringLiteral("order by ") + key, Qt::CaseInsensitive) != 0)
        return {};

    // Without a filter this stops at the order line, so the head takes all the lines before it and
    // the filter is empty.
    int where = 0;
    while (where < last && !kWhere.match(select[where].trimmed()).hasMatch())
        ++where;
    KeyedSelect parts;
    parts.head = select.mid(0, where).join(QLatin1Char('\n')).trimmed();
    parts.filter = select.mid(where, last - where).join(QLatin1Char('\n')).trimmed();
    if (!parts.filter.isEmpty())
        parts.filter = parts.filter.mid(5).trimmed(); // after "where"
    parts.valid = !parts.head.isEmpty() && !kClausesOfSelect.match(parts.head).hasMatch() &&
                  !kClausesOfFilter.match(parts.filter).hasMatch();
    return parts;
}

// The head, the filter and one more condition joined by "and".
QString filtered(const QString &head, const QString &filter, const QString &condition)
{
    QStringList conditions;
    // The parentheses hold an "or" together: without them, "A = 1 or B = 2" and a key condition
    // would let through every row with A = 1, whatever its key.
    if (!filter.isEmpty())
        conditions.append(QLatin1Char('(') + filter + QLatin1Char(')'));
    if (!condition.isEmpty())
        conditions.append(condition);
    QString text = head;
    if (!conditions.isEmpty())
        text += QStringLiteral("\nwhere ") + conditions.join(QStringLiteral(" and "));
    return text;
}

} // namespace

QString windowStatement(const QStringList &select, const QString &key, WindowRead read, int rows)
{
    const KeyedSelect parts = split(select, key);
    if (!parts.valid)
        return {};
    QString condition;
    switch (read) {
    case WindowRead::First:
    case WindowRead::Last: break;
    case WindowRead::After: condition = key + QStringLiteral(" > :") + kWindowKeyParam; break;
    case WindowRead::From: condition = key + QStringLiteral(" >= :") + kWindowKeyParam; break;
    case WindowRead::Before: condition = key + QStringLiteral(" < :") + kWindowKeyParam; break;
    }
    // The rows nearest the key must come first for the limit to keep them. With keys 1 to 100, ten
    // rows before 50 are 49 down to 40; ascending order would give 1 to 10.
    const bool descending = read == WindowRead::Last || read == WindowRead::Before;
    return filtered(parts.head, parts.filter, condition) + QStringLiteral("\norder by ") + key +
           (descending ? QStringLiteral(" desc") : QString()) + QStringLiteral("\nrows ") + QString::number(rows);
}

QString countStatement(const QStringList &select, const QString &key)
{
    const KeyedSelect parts = split(select, key);
    const QRegularExpressionMatch columns = kColumnList.match(parts.head);
    if (!parts.valid || !columns.hasMatch())
        return {};
    // Only the captured column list is replaced: "select ID, NAME\nfrom T" becomes "select
    // count(*), min(ID), max(ID)\nfrom T". No order is added, as the result is a single row.
    QString head = parts.head;
    head.replace(columns.capturedStart(1), columns.capturedLength(1),
                 QStringLiteral("count(*), min(%1), max(%1)").arg(key));
    return filtered(head, parts.filter, {});
}

QString matchStatement(const QStringList &select, const QString &key, const QString &column)
{
    const KeyedSelect parts = split(select, key);
    const QRegularExpressionMatch columns = kColumnList.match(parts.head);
    if (!parts.valid || !columns.hasMatch() || column.isEmpty())
        return {};
    QString head = parts.head;
    head.replace(columns.capturedStart(1), columns.capturedLength(1), key);
    // Ascending order with one row gives the lowest matching key. A null MATCH_VALUE finds no row,
    // since SQL equality is not true for NULL.
    return filtered(head, parts.filter, column + QStringLiteral(" = :") + kMatchParam) +
           QStringLiteral("\norder by ") + key + QStringLiteral("\nrows 1");
}

} // namespace db
