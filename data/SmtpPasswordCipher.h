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
// The price is that a value encrypted under another key (a workstation with a
// different ClaveCifrado, or a lost key) also comes back as its stored text;
// the SMTP login then fails and the password has to be typed again.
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

    bool hasKey() const { return !key_.isEmpty(); }

private:
    QByteArray key_;
};
