/*
 * Checks the text handling between the program and its Firebird database, with strings in memory
 * and no connection. One part turns SQL with :NAME parameters into SQL with question marks plus
 * the list of names, and quotes identifiers. The other converts text to WIN1252 and back:
 * characters outside that set have to be refused by name, every byte has to survive a round trip,
 * and a change of case must not lead out of the set.
 */
#include "platform/db/SqlText.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Win1252.h"

#include <QTest>

class SqlTextTest : public QObject {
    Q_OBJECT

private slots:
    void namedParametersBecomePositional_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("none") << "select * from INSTALACION" << "select * from INSTALACION" << QStringList{};
        QTest::newRow("one") << "select * from INSTALACION_ARMARIO where INSTALACION=:ID"
                             << "select * from INSTALACION_ARMARIO where INSTALACION=?" << QStringList{"ID"};
        // Names come back in capitals, one entry per question mark and in the order of appearance.
        // The repeated parameter is therefore listed twice, and three marks have three names.
        QTest::newRow("case folds, repeats kept")
            << "where codigo_provincia=:CODIGO_PROVINCIA and x like :codpobla and y=:Codigo_Provincia"
            << "where codigo_provincia=? and x like ? and y=?"
            << QStringList{"CODIGO_PROVINCIA", "CODPOBLA", "CODIGO_PROVINCIA"};
        QTest::newRow("colon inside a string") << "select ':NO' from T where A=:SI" << "select ':NO' from T where A=?"
                                               << QStringList{"SI"};
        // The two quotes in it''s stand for one quote, so the scan is still inside the string when
        // it meets :NO.
        QTest::newRow("doubled quote inside a string")
            << "select 'it''s :NO' from T where A=:SI" << "select 'it''s :NO' from T where A=?" << QStringList{"SI"};
        QTest::newRow("quoted identifier") << "select \":NO\" from T where A=:SI" << "select \":NO\" from T where A=?"
                                           << QStringList{"SI"};
        // A line comment ends at the line break: :NI before it is left alone, while :SI on the
        // next line is a parameter.
        QTest::newRow("comments") << "select 1 /* :NO */ from T -- :NI\nwhere A=:SI"
                                  << "select 1 /* :NO */ from T -- :NI\nwhere A=?" << QStringList{"SI"};
        QTest::newRow("name with digits and underscores") << "values (:OLD_ID, :N_COLUMNAS2)" << "values (?, ?)"
                                                         << QStringList{"OLD_ID", "N_COLUMNAS2"};
        // A colon with no name directly after it is copied as it stands and adds no entry to the
        // list.
        QTest::newRow("lone colon") << "select a : b" << "select a : b" << QStringList{};
    }

    void namedParametersBecomePositional()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        const db::sql::PositionalStatement result = db::sql::toPositional(sql);
        QCOMPARE(result.text, expected);
        // Values are matched to question marks by position, so the order and the repeats of the
        // names matter as much as the text.
        QCOMPARE(result.placeholders, names);
    }

    void generatorStatementQuotesTheName()
    {
        QCOMPARE(db::sql::generatorStatement(QStringLiteral("INSTALACION"), 1),
                 QStringLiteral("SELECT GEN_ID(\"INSTALACION\", 1) FROM RDB$DATABASE"));
        // A double quote inside the name is doubled, so it cannot end the quoted identifier early:
        // A"B becomes "A""B".
        QCOMPARE(db::sql::quoteIdentifier(QStringLiteral("A\"B")), QStringLiteral("\"A\"\"B\""));
    }

    void win1252RoundTrip()
    {
        const QString text = QStringLiteral("Peñíscola – «Álava» € Œuvre ‘x’ Ÿ");
        const QByteArray bytes = db::win1252::encode(text);
        // WIN1252 gives one byte per character, so the lengths match and an index into the text is
        // also an index into the bytes. The next two checks rely on this.
        QCOMPARE(bytes.size(), text.size());
        // The cast is needed where char is signed: the byte 0x80 would otherwise compare as -128.
        QCOMPARE(static_cast<unsigned char>(bytes.at(text.indexOf(QChar(0x20AC)))), 0x80);
        QCOMPARE(static_cast<unsigned char>(bytes.at(2)), 0xF1); // ñ
        QCOMPARE(db::win1252::decode(bytes), text);
    }

    // What WIN1252 cannot hold is refused, naming the first such character:
    // the server would otherwise store '?' in its place.
    void charactersOutsideWin1252AreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("named");
        QTest::newRow("Polish Ł") << QStringLiteral("ŁUKASZ WÓJCIK") << 0 << QStringLiteral("«Ł» (U+0141)");
        // The index counts from zero: CALLE takes 0 to 4, the space is 5 and Ș is 6.
        QTest::newRow("Romanian Ș after text") << QStringLiteral("CALLE ȘTEFAN") << 6 << QStringLiteral("«Ș» (U+0218)");
        // Both Ω and ≥ are outside WIN1252; only the first is named.
        QTest::newRow("Greek Ω before ≥") << QStringLiteral("Ω≥5") << 0 << QStringLiteral("«Ω» (U+03A9)");
        QTest::newRow("Chinese") << QStringLiteral("a\u4E2Db") << 1 << QStringLiteral("«\u4E2D» (U+4E2D)");
        // The emoji takes two UTF-16 units, at 3 and 4. The index points to the first of them, and
        // the message has to show the whole character with its full code point, not half of the
        // pair.
        QTest::newRow("emoji: one character of two units") << QStringLiteral("OK \U0001F600") << 3
                                                            << QStringLiteral("«\U0001F600» (U+1F600)");
        // This letter looks like a Latin M on screen, so only the code point in the message tells
        // the user what is wrong.
        QTest::newRow("Greek capital mu") << QStringLiteral("\u039C") << 0 << QStringLiteral("«\u039C» (U+039C)");
    }

    void charactersOutsideWin1252AreRefused()
    {
        QFETCH(QString, text);
        QFETCH(int, at);
        QFETCH(QString, named);
        QCOMPARE(db::win1252::firstUnencodable(text), at);
        const QString message = QStringLiteral("El carácter %1 no se puede guardar: la base de datos solo admite los "
                                               "caracteres de Europa occidental (WIN1252)")
                                    .arg(named);
        QCOMPARE(db::win1252::unencodableMessage(text, at), message);
        try {
            // QFAIL is reached only if encode returns. The catch then checks that encode reports
            // the same message that unencodableMessage builds from the text and the index.
            db::win1252::encode(text);
            QFAIL("encoded with a replacement character");
        } catch (const db::DataError &error) {
            QCOMPARE(error.message(), message);
        }
        QVERIFY_THROWS_EXCEPTION(db::DataError, db::win1252::requireEncodable(text));
    }

    void everyWin1252CharacterIsKept()
    {
        // All 256 bytes, the five WIN1252 leaves unassigned included: what
        // a row holds is written back as it was read.
        QByteArray all(256, Qt::Uninitialized);
        // Puts each byte value at its own index, so the array holds 0 to 255 once each.
        for (int i = 0; i < 256; ++i)
            all[i] = static_cast<char>(i);
        const QString text = db::win1252::decode(all);
        // -1 means that no character is refused; the cast gives QCOMPARE two operands of one type.
        QCOMPARE(db::win1252::firstUnencodable(text), qsizetype(-1));
        // Decoding must give each byte a character of its own. If the unassigned bytes shared one
        // replacement character, they could not be told apart on the way back.
        QCOMPARE(db::win1252::encode(text), all);
        db::win1252::requireEncodable(text);
    }

    // Case conversion one character for one, never out of WIN1252.
    void caseConversionStaysInWin1252_data()
    {
        QTest::addColumn<QChar>("c");
        QTest::addColumn<QChar>("upper");
        QTest::addColumn<QChar>("lower");
        QTest::newRow("a") << QChar(u'a') << QChar(u'A') << QChar(u'a');
        QTest::newRow("ñ") << QChar(u'ñ') << QChar(u'Ñ') << QChar(u'ñ');
        QTest::newRow("Á") << QChar(u'Á') << QChar(u'Á') << QChar(u'á');
        QTest::newRow("ü") << QChar(u'ü') << QChar(u'Ü') << QChar(u'ü');
        QTest::newRow("ç") << QChar(u'ç') << QChar(u'Ç') << QChar(u'ç');
        QTest::newRow("œ (in WIN1252 both ways)") << QChar(0x0153) << QChar(0x0152) << QChar(0x0153);
        // ÿ is the byte 0xFF and Ÿ the byte 0x9F, so the fixed distance of 32 between ñ and Ñ does
        // not hold for every pair.
        QTest::newRow("ÿ to Ÿ, both in WIN1252") << QChar(0x00FF) << QChar(0x0178) << QChar(0x00FF);
        // Unicode's capital of µ is U+039C, a letter that encode refuses, so µ has to stay as it
        // is in both directions.
        QTest::newRow("µ: its capital is Greek") << QChar(0x00B5) << QChar(0x00B5) << QChar(0x00B5);
        // The result is a single QChar, which has no room for "SS".
        QTest::newRow("ß: its capital is two letters") << QChar(0x00DF) << QChar(0x00DF) << QChar(0x00DF);
        QTest::newRow("€ has no case") << QChar(0x20AC) << QChar(0x20AC) << QChar(0x20AC);
        QTest::newRow("digit") << QChar(u'7') << QChar(u'7') << QChar(u'7');
    }

    void caseConversionStaysInWin1252()
    {
        QFETCH(QChar, c);
        QFETCH(QChar, upper);
        QFETCH(QChar, lower);
        // Both directions run on every row, so a letter already in the wanted case, such as Á for
        // toUpper, must come back unchanged.
        QCOMPARE(db::win1252::toUpper(c), upper);
        QCOMPARE(db::win1252::toLower(c), lower);
    }
};

QTEST_GUILESS_MAIN(SqlTextTest)
#include "tst_sqltext.moc"
