#pragma once

#include <QByteArray>
#include <QString>

// The installer's SMTP password at rest (INSTALADOR.SMTP_CLAVE).
//
// Stored form: "$vsb1$" followed by base64(nonce + secretbox), all ASCII, one
// line. The secretbox is libsodium's XSalsa20-Poly1305 under the machine's
// key (config::readPasswordKey()), with a fresh random nonce every time, so
// the same password never gives the same text twice.
//
// Reading is lenient: a stored value that does not decrypt under this key is
// taken as the clear password, because earlier versions stored it in clear.
// A value sealed under another key (a workstation with a different
// ClaveCifrado, or a lost key) therefore also comes back as its stored text:
// the installer can still be saved (the value is written back as it was
// read), and passwordForLogin() refuses it rather than send it to the SMTP
// server as if it were the password.
class SmtpPasswordCipher {
public:
    // The width of INSTALADOR.SMTP_CLAVE.
    static constexpr int kColumnLength = 250;
    static constexpr char kPrefix[] = "$vsb1$";
    static constexpr int kPrefixLength = sizeof kPrefix - 1;
    // Nonce (24 bytes) and MAC (16 bytes) travel with every password.
    static constexpr int kOverheadBytes = 24 + 16;
    // The longest clear password that fits the column once encrypted, in
    // UTF-8 bytes: 143, that is 143 characters without accents; an accented
    // letter or an ñ counts two.
    static constexpr int kMaxClearBytes = (kColumnLength - kPrefixLength) / 4 * 3 - kOverheadBytes;

    // key: the 32 bytes of ClaveCifrado; anything else counts as no key.
    explicit SmtpPasswordCipher(const QByteArray &key);

    // The text to store for this clear password; a null text for an empty
    // password, so the column stays NULL. Throws platform::Error (Spanish
    // text) when there is no key or the result would not fit the column.
    QString encrypt(const QString &clear) const;

    // The clear password for a stored value. A value without the prefix, one
    // that is not valid base64 or fails the MAC check, and an empty or null
    // value are returned unchanged; so is every value when there is no key.
    QString decrypt(const QString &stored) const;

    // The password to log in to the SMTP server with, for a stored value or
    // what decrypt() made of it. Throws platform::Error (Spanish text, saying
    // the password must be typed again on this workstation) for a value
    // sealed under a key this workstation does not have.
    QString passwordForLogin(const QString &value) const;

    // A value in the stored form: the prefix and base64 of at least a nonce
    // and a MAC, whether or not this key opens it.
    static bool isSealed(const QString &value);

    bool hasKey() const { return !key_.isEmpty(); }

private:
    QByteArray key_;
};
