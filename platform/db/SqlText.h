#pragma once

#include <QString>
#include <QStringList>

namespace db::sql {

// A statement with named parameters (":NAME") rewritten for the server,
// which takes positional ones ("?"). Names are compared without case, as
// the server compares unquoted identifiers.
struct PositionalStatement {
    QString text;             // the statement with "?" in place of each ":NAME"
    QStringList placeholders; // the name behind each "?", upper case, in order
};

// Quoted strings, quoted identifiers and comments are copied as they are.
PositionalStatement toPositional(const QString &statement);

// NAME -> "NAME", doubling embedded quotes: a quoted identifier matches
// exactly, upper case included.
QString quoteIdentifier(const QString &name);

// The statement that draws the next value of a generator.
QString generatorStatement(const QString &generator, int increment);

} // namespace db::sql
