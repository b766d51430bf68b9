#include "platform/db/SqlText.h"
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
        QTest::newRow("case folds, repeats kept")
            << "where codigo_provincia=:CODIGO_PROVINCIA and x like :codpobla and y=:Codigo_Provincia"
            << "where codigo_provincia=? and x like ? and y=?"
            << QStringList{"CODIGO_PROVINCIA", "CODPOBLA", "CODIGO_PROVINCIA"};
        QTest::newRow("colon inside a string") << "select ':NO' from T where A=:SI" << "select ':NO' from T where A=?"
                                               << QStringList{"SI"};
        QTest::newRow("doubled quote inside a string")
            << "select 'it''s :NO' from T where A=:SI" << "select 'it''s :NO' from T where A=?" << QStringList{"SI"};
        QTest::newRow("quoted identifier") << "select \":NO\" from T where A=:SI" << "select \":NO\" from T where A=?"
                                           << QStringList{"SI"};
        QTest::newRow("comments") << "select 1 /* :NO */ from T -- :NI\nwhere A=:SI"
                                  << "select 1 /* :NO */ from T -- :NI\nwhere A=?" << QStringList{"SI"};
        QTest::newRow("name with digits and underscores") << "values (:OLD_ID, :N_COLUMNAS2)" << "values (?, ?)"
                                                         << QStringList{"OLD_ID", "N_COLUMNAS2"};
        QTest::newRow("lone colon") << "select a : b" << "select a : b" << QStringList{};
    }

    void namedParametersBecomePositional()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        const db::sql::PositionalStatement result = db::sql::toPositional(sql);
        QCOMPARE(result.text, expected);
        QCOMPARE(result.placeholders, names);
    }

    void generatorStatementQuotesTheName()
    {
        QCOMPARE(db::sql::generatorStatement(QStringLiteral("INSTALACION"), 1),
                 QStringLiteral("SELECT GEN_ID(\"INSTALACION\", 1) FROM RDB$DATABASE"));
        QCOMPARE(db::sql::quoteIdentifier(QStringLiteral("A\"B")), QStringLiteral("\"A\"\"B\""));
    }

    void win1252RoundTrip()
    {
        const QString text = QStringLiteral("Peñíscola – «Álava» € Œuvre ‘x’ Ÿ");
        const QByteArray bytes = db::win1252::encode(text);
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(static_cast<unsigned char>(bytes.at(text.indexOf(QChar(0x20AC)))), 0x80);
        QCOMPARE(static_cast<unsigned char>(bytes.at(2)), 0xF1); // ñ
        QCOMPARE(db::win1252::decode(bytes), text);
    }

    void charactersOutsideWin1252BecomeQuestionMarks()
    {
        QCOMPARE(db::win1252::encode(QStringLiteral("a\u4E2Db\U0001F600c")), QByteArray("a?b?c"));
    }
};

QTEST_GUILESS_MAIN(SqlTextTest)
#include "tst_sqltext.moc"
