/*
 * Checks how an SMTP password is encrypted for its database column, read back and handed to the
 * login, and how the key for it is read from the configuration. Most tests build a cipher on one
 * random key shared by the whole test object, then compare encrypt, decrypt, passwordForLogin or
 * isSealed with a table of rows. The three readers differ on a value they cannot open: decrypt
 * returns it as it came, passwordForLogin throws, and isSealed judges it with no key at all. The
 * configuration tests point VOLTANERAIEE_CONFIG at a temporary file before the key is read, and
 * cleanup removes the variable again.
 */
#include "data/SmtpPasswordCipher.h"
#include "platform/config/MachineSettings.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TempFiles.h"

#include <stdexcept>

namespace {

// Gives a fresh key of the length the configuration reader accepts, so two calls serve as the keys
// of two different workstations.
QByteArray randomKey()
{
    // The array must have its full size before the fill, which writes into its buffer and does not
    // grow it.
    QByteArray key(config::kPasswordKeyBytes, '\0');
    // fillRange counts in 32-bit words, not bytes: a 32-byte key takes 32 / 4 = 8 words. A key
    // length that is not a multiple of four would leave its last bytes at zero.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()),
                                          key.size() / int(sizeof(quint32)));
    return key;
}

// The text of the std::runtime_error that encrypt throws, or empty text when
// it throws nothing.
QString refusal(const SmtpPasswordCipher &cipher, const QString &clear)
{
    // Only std::runtime_error is turned into text. An exception of another type leaves this helper
    // and fails the test that called it.
    try {
        cipher.encrypt(clear);
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// The tests compare these texts whole with what the cipher throws, so a change of wording has to
// be made on both sides.
const QString kTooLong = QStringLiteral("La contraseña SMTP es demasiado larga para guardarla cifrada");
const QString kNoKey = QStringLiteral("No hay clave de cifrado en la configuración del equipo (ClaveCifrado)");
const QString kSealedElsewhere = QStringLiteral(
    "La contraseña SMTP de este instalador se guardó cifrada con la clave de otro equipo y en este no se puede "
    "leer: vuelva a escribirla en este equipo");
const QString kSealedWithoutKey = QStringLiteral(
    "La contraseña SMTP de este instalador está cifrada y este equipo no tiene clave de cifrado (ClaveCifrado): "
    "añádala a la configuración y vuelva a escribir la contraseña en este equipo");

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table first,
// and the slot of the same name without the ending then runs once for each row.
class SmtpPasswordTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Made once per test object, so a value sealed in a _data slot can still be opened in the test
    // that receives it.
    const QByteArray key_ = randomKey();

    QString writeConfiguration(const QString &name, const QByteArray &contents)
    {
        return testing::writeFile(dir_, name, contents);
    }

private slots:
    // Qt Test calls this after each row, failed or not, so the configuration chosen by one row
    // does not reach the next.
    void cleanup() { qunsetenv("VOLTANERAIEE_CONFIG"); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("ascii") << QStringLiteral("Secreto-2026!");
        QTest::newRow("spanish accents") << QStringLiteral("contraseña de María José");
        QTest::newRow("one character") << QStringLiteral("x");
        QTest::newRow("spaces and quotes") << QStringLiteral(" a'b\"c;d ");
        // Clear text that itself opens like a stored value must still be encrypted, not taken for
        // something already sealed.
        QTest::newRow("starts like a stored value") << QStringLiteral("$vsb1$hola");
        QTest::newRow("longest, ascii") << QString(SmtpPasswordCipher::kMaxClearBytes, QLatin1Char('a'));
        // ñ is two bytes in UTF-8: 71 of them and one ASCII letter fill the limit.
        QTest::newRow("longest, accented")
            << QString(SmtpPasswordCipher::kMaxClearBytes / 2, QChar(0x00F1)) + QLatin1Char('z');
    }

    void roundTrip()
    {
        QFETCH(QString, clear);
        const SmtpPasswordCipher cipher(key_);
        // Encryption happens here once per row; both decryptions below read this same text, so
        // they also show that the cipher keeps nothing between calls that reading depends on.
        const QString stored = cipher.encrypt(clear);
        QVERIFY(stored.startsWith(QLatin1String(SmtpPasswordCipher::kPrefix)));
        QVERIFY(stored.size() <= SmtpPasswordCipher::kColumnLength);
        // One line of ASCII: it survives the WIN1252 column unchanged.
        for (const QChar c : stored)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7F, qPrintable(stored));
        QCOMPARE(cipher.decrypt(stored), clear);
        // A second cipher with the same key (another workstation) reads it too.
        QCOMPARE(SmtpPasswordCipher(QByteArray(key_)).decrypt(stored), clear);
    }

    void theLongestPasswordFillsTheColumn()
    {
        // The literal pins the limit. With 143 bytes of clear text the stored form takes exactly
        // kColumnLength characters, so a change to the prefix, the encoding or the column width
        // that breaks this fit shows up here.
        QCOMPARE(SmtpPasswordCipher::kMaxClearBytes, 143);
        const SmtpPasswordCipher cipher(key_);
        const QString stored = cipher.encrypt(QString(SmtpPasswordCipher::kMaxClearBytes, QLatin1Char('k')));
        QCOMPARE(stored.size(), SmtpPasswordCipher::kColumnLength);
    }

    void twoEncryptionsOfOnePasswordDiffer()
    {
        const SmtpPasswordCipher cipher(key_);
        const QString clear = QStringLiteral("contraseña");
        const QString first = cipher.encrypt(clear);
        const QString second = cipher.encrypt(clear);
        // Equal passwords must not give equal stored texts, or two rows with the same password
        // could be told from the column alone.
        QVERIFY(first != second);
        for (const QString &stored : {first, second}) {
            QVERIFY(!stored.contains(clear, Qt::CaseInsensitive));
            // The ASCII start of the word is searched for on its own, because a stored text that
            // had altered only the ñ would pass the check above.
            QVERIFY(!stored.contains(QStringLiteral("contrase"), Qt::CaseInsensitive));
            QCOMPARE(cipher.decrypt(stored), clear);
        }
    }

    void anEmptyPasswordStoresNull_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("with a key") << key_;
        // Without a key an empty password must still be accepted: there is nothing to encrypt, so
        // the missing key is no reason to throw.
        QTest::newRow("without a key") << QByteArray();
    }

    void anEmptyPasswordStoresNull()
    {
        QFETCH(QByteArray, key);
        const SmtpPasswordCipher cipher(key);
        // isNull is stricter than isEmpty: an empty but non-null string would fail. Null and empty
        // input both have to give null.
        QVERIFY(cipher.encrypt(QString()).isNull());
        QVERIFY(cipher.encrypt(QStringLiteral("")).isNull());
    }

    void legacyValuesComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("stored");
        const SmtpPasswordCipher cipher(key_);
        QString tampered = cipher.encrypt(QStringLiteral("secreto"));
        const qsizetype middle = tampered.size() / 2;
        // The replacement depends on the character found, so the text changes even when the middle
        // one is already 'A'.
        tampered[middle] = tampered[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        const QString prefix = QLatin1String(SmtpPasswordCipher::kPrefix);

        QTest::newRow("null") << QString();
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("clear text") << QStringLiteral("secreto");
        QTest::newRow("clear text with accents") << QStringLiteral("contraseña");
        QTest::newRow("looks like base64") << QStringLiteral("c2VjcmV0byBkZSBjb3JyZW8gbXV5IGxhcmdvIHkgc2VndXJv");
        QTest::newRow("prefix only") << prefix;
        QTest::newRow("prefix and garbage") << prefix + QStringLiteral("¡esto no es base64!");
        QTest::newRow("prefix and short base64") << prefix + QStringLiteral("AAAA");
        // Three keys in a row are 96 bytes, which give 128 base64 characters with no padding. The
        // value is well formed, yet encrypt never produced it, so decrypt has to hand it back.
        QTest::newRow("prefix and random base64")
            << prefix + QString::fromLatin1(randomKey().repeated(3).toBase64());
        QTest::newRow("tampered") << tampered;
        // The prefix counts only at the start of the value; a real sealed text after an 'x' is
        // plain text.
        QTest::newRow("prefix inside") << QStringLiteral("x") + cipher.encrypt(QStringLiteral("secreto"));
    }

    void legacyValuesComeBackUnchanged()
    {
        QFETCH(QString, stored);
        const QString read = SmtpPasswordCipher(key_).decrypt(stored);
        QCOMPARE(read, stored);
        // QCOMPARE takes a null and an empty QString as equal, so the difference between the two
        // needs its own check.
        QCOMPARE(read.isNull(), stored.isNull());
    }

    // A workstation with another ClaveCifrado (or after the key was lost)
    // reads the stored text; passwordForLogin refuses it (below).
    void anotherKeyDoesNotDecrypt_data()
    {
        QTest::addColumn<QByteArray>("otherKey");
        QTest::newRow("another key") << randomKey();
        QTest::newRow("no key") << QByteArray();
    }

    void anotherKeyDoesNotDecrypt()
    {
        QFETCH(QByteArray, otherKey);
        const QString clear = QStringLiteral("contraseña");
        const QString stored = SmtpPasswordCipher(key_).encrypt(clear);
        // A wrong key and a missing key end the same way here, with no exception, so a caller
        // cannot learn from decrypt alone that the password was not opened.
        QCOMPARE(SmtpPasswordCipher(otherKey).decrypt(stored), stored);
    }

    void aTooLongPasswordIsRefused_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("one ascii byte too many") << QString(SmtpPasswordCipher::kMaxClearBytes + 1, QLatin1Char('a'));
        // 143 / 2 + 1 = 72 letters of two bytes make 144 bytes, one over the limit. A limit
        // counted in characters would let these 72 through.
        QTest::newRow("one accented byte too many")
            << QString(SmtpPasswordCipher::kMaxClearBytes / 2 + 1, QChar(0x00F1));
        // Text that would fit the column in clear is still refused, since the sealed form needs
        // more room.
        QTest::newRow("as long as the column") << QString(SmtpPasswordCipher::kColumnLength, QLatin1Char('a'));
    }

    void aTooLongPasswordIsRefused()
    {
        QFETCH(QString, clear);
        QCOMPARE(refusal(SmtpPasswordCipher(key_), clear), kTooLong);
    }

    void withoutAKeyNothingIsEncrypted_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("empty") << QByteArray();
        // A key of the wrong length counts as no key: it is neither cut nor padded to 32 bytes.
        QTest::newRow("31 bytes") << key_.left(31);
        QTest::newRow("33 bytes") << key_ + 'x';
    }

    void withoutAKeyNothingIsEncrypted()
    {
        QFETCH(QByteArray, key);
        const SmtpPasswordCipher cipher(key);
        QVERIFY(!cipher.hasKey());
        // The password is far below the length limit, so the key is the only possible reason for
        // the refusal.
        QCOMPARE(refusal(cipher, QStringLiteral("secreto")), kNoKey);
    }

    // What the sending logs in with. A password sealed under a key this
    // workstation lacks is refused with a message to type it again here: it
    // is never sent to the server as if it were the password.
    void thePasswordForLogin_data()
    {
        QTest::addColumn<QByteArray>("readingKey");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refused");
        const SmtpPasswordCipher cipher(key_);
        const QString sealed = cipher.encrypt(QStringLiteral("contraseña"));
        const QByteArray otherKey = randomKey();
        QTest::newRow("sealed under this key") << key_ << sealed << QStringLiteral("contraseña") << QString();
        // A value that decrypt has already opened passes through unchanged, so it does not matter
        // whether the caller opened it before.
        QTest::newRow("already opened") << key_ << cipher.decrypt(sealed) << QStringLiteral("contraseña") << QString();
        QTest::newRow("clear, of an earlier version") << key_ << QStringLiteral("viejo ñ") << QStringLiteral("viejo ñ")
                                                      << QString();
        QTest::newRow("clear, without a key") << QByteArray() << QStringLiteral("viejo") << QStringLiteral("viejo")
                                              << QString();
        QTest::newRow("empty") << key_ << QString() << QString() << QString();
        QTest::newRow("sealed under another key") << otherKey << sealed << QString() << kSealedElsewhere;
        // This row and the one above hold the same sealed value; only the presence of a key on the
        // reading side decides which message is given.
        QTest::newRow("sealed, and no key here") << QByteArray() << sealed << QString() << kSealedWithoutKey;
    }

    void thePasswordForLogin()
    {
        QFETCH(QByteArray, readingKey);
        QFETCH(QString, value);
        QFETCH(QString, password);
        QFETCH(QString, refused);
        const SmtpPasswordCipher cipher(readingKey);
        QString given;
        // Hides the helper of the same name, which calls encrypt and so cannot be used for
        // passwordForLogin.
        QString refusal;
        try {
            given = cipher.passwordForLogin(value);
        } catch (const std::runtime_error &error) {
            refusal = QString::fromUtf8(error.what());
        }
        QCOMPARE(refusal, refused);
        // When the call throws, given keeps its initial empty text, which is what the refused rows
        // expect. Each row thus checks both the message and the password.
        QCOMPARE(given, password);
    }

    void aSealedValueIsKnownWithoutTheKey_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("sealed");
        const QString prefix = QLatin1String(SmtpPasswordCipher::kPrefix);
        QTest::newRow("sealed") << SmtpPasswordCipher(key_).encrypt(QStringLiteral("x")) << true;
        QTest::newRow("sealed under another key") << SmtpPasswordCipher(randomKey()).encrypt(QStringLiteral("x"))
                                                  << true;
        QTest::newRow("clear") << QStringLiteral("secreto") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("prefix only") << prefix << false;
        // The base64 is valid but decodes to just three bytes, so the prefix and a correct
        // alphabet are not enough to count as sealed.
        QTest::newRow("prefix and short base64") << prefix + QStringLiteral("AAAA") << false;
        QTest::newRow("prefix and garbage") << prefix + QStringLiteral("¡no es base64!") << false;
    }

    void aSealedValueIsKnownWithoutTheKey()
    {
        QFETCH(QString, value);
        QFETCH(bool, sealed);
        // isSealed is static and receives no key: it can judge only the form of the value, not
        // whether this workstation can open it.
        QCOMPARE(SmtpPasswordCipher::isSealed(value), sealed);
    }

    void readsTheKeyFromTheConfiguration_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray key = randomKey();
        // Bytes whose base64 holds '+', '/' and '=': an INI reader must
        // hand them back untouched.
        const QByteArray awkward = QByteArray("\xfb\xef\xbe").repeated(10) + "\xff\xff";
        // The bytes FB EF BE split into four groups of six bits, each 62, giving "++++"; ten
        // repeats make 40 plus signs. The last FF FF gives "//8=". Together they are 32 bytes, a
        // key of valid length.
        QVERIFY(awkward.toBase64().contains('+') && awkward.toBase64().contains('/')
                && awkward.toBase64().endsWith('='));

        QTest::newRow("valid") << "[General]\nUsuario=SYSDBA\nClaveCifrado=" + key.toBase64() + "\n" << key;
        QTest::newRow("valid, + / and =") << "[General]\nClaveCifrado=" + awkward.toBase64() + "\n" << awkward;
        // Where scripts/run puts it when the file has no [General] header.
        QTest::newRow("before the first section")
            << "ClaveCifrado=" + key.toBase64() + "\n[Otra]\nx=1\n[General]\nUsuario=SYSDBA\n" << key;
        QTest::newRow("absent") << QByteArray("[General]\nUsuario=SYSDBA\n") << QByteArray();
        QTest::newRow("empty value") << QByteArray("[General]\nClaveCifrado=\n") << QByteArray();
        // Correct base64 of the wrong size gives an empty key, just like an absent entry; the
        // reader throws in none of these cases.
        QTest::newRow("16 bytes") << "[General]\nClaveCifrado=" + key.left(16).toBase64() + "\n" << QByteArray();
        QTest::newRow("33 bytes") << "[General]\nClaveCifrado=" + (key + 'x').toBase64() + "\n" << QByteArray();
        QTest::newRow("not base64") << QByteArray("[General]\nClaveCifrado=esto no es una clave!\n") << QByteArray();
    }

    void readsTheKeyFromTheConfiguration()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QByteArray, expected);
        // The variable must be set before readPasswordKey runs. The rows share one file name, so a
        // reader that remembered the key by path would fail from the second row on.
        qputenv("VOLTANERAIEE_CONFIG", writeConfiguration(QStringLiteral("key.conf"), contents).toLocal8Bit());
        const QByteArray key = config::readPasswordKey();
        QCOMPARE(key, expected);

        const SmtpPasswordCipher cipher(key);
        QCOMPARE(cipher.hasKey(), !expected.isEmpty());
        // The cipher built on the key read from the file encrypts and one built on the expected
        // key decrypts, so the two keys are also proved equal in use.
        if (cipher.hasKey())
            QCOMPARE(SmtpPasswordCipher(expected).decrypt(cipher.encrypt(QStringLiteral("contraseña"))),
                     QStringLiteral("contraseña"));
        else
            QCOMPARE(refusal(cipher, QStringLiteral("contraseña")), kNoKey);
    }

    void noConfigurationMeansNoKey()
    {
        // Nothing creates none.conf, so the variable names a file that does not exist; the result
        // has to be an empty key and not an exception.
        qputenv("VOLTANERAIEE_CONFIG", dir_.filePath(QStringLiteral("none.conf")).toLocal8Bit());
        QVERIFY(config::readPasswordKey().isEmpty());
    }
};

// No window is used, so a main without the GUI is enough. The moc file is included after it
// because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(SmtpPasswordTest)
#include "tst_smtp_password.moc"
