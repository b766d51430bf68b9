/*
 * Prepares SQL text for the server in one left-to-right pass, without parsing its grammar.
 * toPositional hands quoted text and comments whole to helpers that copy them and return the
 * position where the scan goes on, so the colon in '12:30' stays text. What is left is copied
 * character by character, except that a colon followed by a name becomes a question mark and its
 * name joins the list.
 */
#include "platform/db/SqlText.h"

namespace db::sql {

namespace {

bool startsName(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool continuesName(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Copies the quoted text that starts at i (a string or an identifier) and
// returns the position after its closing quote.
qsizetype copyQuoted(const QString &in, qsizetype i, QString &out)
{
    const QChar quote = in.at(i);
    out.append(quote);
    ++i;
    // A doubled quote stands for one quote inside the text: in 'O''Brien' the pair is copied and
    // the scan goes on to the last quote. Unclosed text is copied up to the end.
    while (i < in.size()) {
        out.append(in.at(i));
        if (in.at(i) == quote) {
            if (i + 1 < in.size() && in.at(i + 1) == quote) {
                out.append(quote);
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

qsizetype copyUntil(const QString &in, qsizetype i, const QString &end, QString &out)
{
    const qsizetype stop = in.indexOf(end, i);
    const qsizetype last = stop < 0 ? in.size() : stop + end.size();
    out.append(QStringView(in).mid(i, last - i));
    return last;
}

} // namespace

PositionalStatement toPositional(const QString &statement)
{
    PositionalStatement result;
    QString &out = result.text;
    out.reserve(statement.size());
    qsizetype i = 0;
    while (i < statement.size()) {
        const QChar c = statement.at(i);
        // A null QChar past the end matches none of the tests below, so a final colon is copied as
        // it is.
        const QChar next = i + 1 < statement.size() ? statement.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = copyQuoted(statement, i, out);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            i = copyUntil(statement, i, QStringLiteral("\n"), out);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i = copyUntil(statement, i, QStringLiteral("*/"), out);
        } else if (c == QLatin1Char(':') && startsName(next)) {
            qsizetype end = i + 1;
            while (end < statement.size() && continuesName(statement.at(end)))
                ++end;
            // Repeated names are kept: "A = :d OR B = :d" gives "A = ? OR B = ?" with D listed
            // twice, one for each position.
            result.placeholders.append(statement.mid(i + 1, end - i - 1).toUpper());
            out.append(QLatin1Char('?'));
            i = end;
        } else {
            out.append(c);
            ++i;
        }
    }
    return result;
}

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Gives a single row, as RDB$DATABASE holds one. An increment of 0 reads the current value without
// advancing it.
QString generatorStatement(const QString &generator, int increment)
{
    return QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(quoteIdentifier(generator)).arg(increment);
}

} // namespace db::sql
