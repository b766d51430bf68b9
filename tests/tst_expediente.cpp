// The check digit of the utility's expediente numbers.
#include "data/Expediente.h"

#include <QRandomGenerator>
#include <QTest>

// Two checks of the same free function: a table of numbers with the answer expected for each, and
// a sweep of pseudo-random prefixes. The valid rows agree with weights 2, 9, 8, 7, 6, 5, 4, 3, 2
// on the first nine digits, the tenth being the sum modulo 11, with 10 written as 0.
class ExpedienteTest : public QObject {
    Q_OBJECT

private slots:
    void expedienteValido_data()
    {
        QTest::addColumn<QString>("expediente");
        QTest::addColumn<bool>("valid");

        QTest::newRow("all zeros") << "0000000000" << true;
        QTest::newRow("first digit weighs 2") << "1000000002" << true;
        // 2 + 18 + 24 + 28 + 30 + 30 + 28 + 24 + 18 is 202, and 202 modulo 11 is 4, the last
        // digit.
        QTest::newRow("every weight") << "1234567894" << true;
        QTest::newRow("remainder 10 takes 0") << "5000000000" << true;
        QTest::newRow("remainder 10 from the ninth digit") << "0000000050" << true;
        QTest::newRow("remainder 0 takes 0") << "1100000000" << true;
        QTest::newRow("demo installation 1") << "2601000450" << true;
        QTest::newRow("demo installation 2") << "2601001878" << true;

        QTest::newRow("first digit weighing 1") << "1000000001" << false;
        QTest::newRow("wrong check") << "1234567890" << false;
        QTest::newRow("remainder 0 with 1") << "1100000001" << false;
        for (int check = 1; check <= 9; ++check) {
            const QString value = QStringLiteral("500000000") + QString::number(check);
            QTest::newRow(qPrintable(QStringLiteral("remainder 10 with %1").arg(check))) << value << false;
        }
        QTest::newRow("remainder 10 (ninth digit) with 1") << "0000000051" << false;

        QTest::newRow("empty") << QString() << false;
        QTest::newRow("nine digits") << "123456789" << false;
        QTest::newRow("eleven digits") << "12345678940" << false;
        QTest::newRow("eleven zeros") << "00000000000" << false;
        // From here on the rows hold ten characters, so length alone cannot reject them.
        QTest::newRow("a letter") << "12345678a4" << false;
        QTest::newRow("a trailing space") << "000000000 " << false;
        QTest::newRow("a leading space") << " 000000000" << false;
        QTest::newRow("a sign") << "-000000000" << false;
        QTest::newRow("mask placeholders") << "1000000___" << false;
        // Ten zeros in another script: read as digits they would sum to 0 and pass like the first
        // row, so digits must be ASCII.
        QTest::newRow("full-width digits") << QString(10, QChar(0xFF10)) << false;
        QTest::newRow("Arabic-Indic digits") << QString(10, QChar(0x0660)) << false;
    }

    void expedienteValido()
    {
        QFETCH(QString, expediente);
        QFETCH(bool, valid);
        // The leading :: reaches the free function, which the slot of the same name hides.
        QCOMPARE(::expedienteValido(expediente), valid);
    }

    // Whatever the first nine digits, exactly one check digit completes them.
    void everyPrefixHasExactlyOneCheckDigit()
    {
        // A fixed seed gives the same prefixes on each run, so a failure can be repeated.
        QRandomGenerator random(20261214);
        for (int i = 0; i < 2000; ++i) {
            // Padding to nine places keeps the prefix length fixed: 42 becomes 000000042.
            const QString prefix = QStringLiteral("%1").arg(random.bounded(1000000000), 9, 10, QLatin1Char('0'));
            int accepted = 0;
            for (int check = 0; check <= 9; ++check)
                accepted += ::expedienteValido(prefix + QString::number(check)) ? 1 : 0;
            QVERIFY2(accepted == 1, qPrintable(prefix));
        }
    }
};

QTEST_GUILESS_MAIN(ExpedienteTest)
#include "tst_expediente.moc"
