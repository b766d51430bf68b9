#include "platform/db/KeyWindow.h"

#include <QRegularExpression>

namespace db {

namespace {

// Words that would make the added key condition or order wrong where they
// appear: the statement is then read through one cursor.
const QRegularExpression kClausesOfSelect(QStringLiteral("\\b(where|order|group|having|union|rows|plan)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kClausesOfFilter(QStringLiteral("\\b(order|group|having|union|rows|plan)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kWhere(QStringLiteral("^where\\b"), QRegularExpression::CaseInsensitiveOption);

} // namespace

QString windowStatement(const QStringList &select, const QString &key, WindowRead read, int rows)
{
    int last = static_cast<int>(select.size()) - 1;
    while (last >= 0 && select[last].trimmed().isEmpty())
        --last;
    if (last <= 0 || key.isEmpty() ||
        select[last].simplified().compare(QStringLiteral("order by ") + key, Qt::CaseInsensitive) != 0)
        return {};

    int where = 0;
    while (where < last && !kWhere.match(select[where].trimmed()).hasMatch())
        ++where;
    const QString head = select.mid(0, where).join(QLatin1Char('\n')).trimmed();
    QString filter = select.mid(where, last - where).join(QLatin1Char('\n')).trimmed();
    if (!filter.isEmpty())
        filter = filter.mid(5).trimmed(); // after "where"
    if (head.isEmpty() || kClausesOfSelect.match(head).hasMatch() ||
        kClausesOfFilter.match(filter).hasMatch())
        return {};

    QString condition;
    switch (read) {
    case WindowRead::First:
    case WindowRead::Last: break;
    case WindowRead::After: condition = key + QStringLiteral(" > :") + kWindowKeyParam; break;
    case WindowRead::From: condition = key + QStringLiteral(" >= :") + kWindowKeyParam; break;
    case WindowRead::Before: condition = key + QStringLiteral(" < :") + kWindowKeyParam; break;
    }
    QStringList conditions;
    if (!filter.isEmpty())
        conditions.append(QLatin1Char('(') + filter + QLatin1Char(')'));
    if (!condition.isEmpty())
        conditions.append(condition);

    QString text = head;
    if (!conditions.isEmpty())
        text += QStringLiteral("\nwhere ") + conditions.join(QStringLiteral(" and "));
    const bool descending = read == WindowRead::Last || read == WindowRead::Before;
    text += QStringLiteral("\norder by ") + key + (descending ? QStringLiteral(" desc") : QString());
    text += QStringLiteral("\nrows ") + QString::number(rows);
    return text;
}

} // namespace db
