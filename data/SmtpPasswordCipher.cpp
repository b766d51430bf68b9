/*
 * Turns the SMTP password into the text kept in the database and back, with libsodium's secretbox.
 * encrypt() lays nonce, MAC and ciphertext in one buffer and writes it as prefixed base64;
 * sealedBytes() undoes that text form, and isSealed() and decrypt() both use it to tell a sealed
 * value from a clear one. decrypt() reports no failure, it hands its input back, so
 * passwordForLogin() tests the result again and throws if it is still sealed.
 */
#include "data/SmtpPasswordCipher.h"

#include <sodium.h>

#include "platform/Error.h"

namespace {

// The header writes these sizes as plain numbers, so the build stops here if libsodium's own sizes
// differ.
static_assert(SmtpPasswordCipher::kOverheadBytes == crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
static_assert(crypto_secretbox_KEYBYTES == 32);
// The longest password, encrypted, must fill the column and one byte more
// must not fit: base64 grows every 3 bytes into 4 characters.
constexpr int storedLength(int clearBytes)
{
    // The 2 rounds up to whole groups of 3. For 143 bytes: 143 + 40 = 183, 61 groups, 244
    // characters, 250 with the prefix; 144 bytes take 62 groups and 254.
    return SmtpPasswordCipher::kPrefixLength
        + 4 * ((clearBytes + SmtpPasswordCipher::kOverheadBytes + 2) / 3);
}
static_assert(storedLength(SmtpPasswordCipher::kMaxClearBytes) <= SmtpPasswordCipher::kColumnLength);
static_assert(storedLength(SmtpPasswordCipher::kMaxClearBytes + 1) > SmtpPasswordCipher::kColumnLength);

void initialiseSodium()
{
    // sodium_init is thread-safe and idempotent; a static makes it run once.
    static const int result = sodium_init();
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure.
    if (result < 0)
        throw platform::Error(QStringLiteral("No se pudo iniciar la biblioteca de cifrado (libsodium)"));
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

const QString kSealedElsewhere = QStringLiteral(
    "La contraseña SMTP de este instalador se guardó cifrada con la clave de otro equipo y en este no se puede "
    "leer: vuelva a escribirla en este equipo");
const QString kSealedWithoutKey = QStringLiteral(
    "La contraseña SMTP de este instalador está cifrada y este equipo no tiene clave de cifrado (ClaveCifrado): "
    "añádala a la configuración y vuelva a escribir la contraseña en este equipo");

// Nonce, MAC and message of a value in the stored form; empty for any other.
QByteArray sealedBytes(const QString &value)
{
    if (!value.startsWith(QLatin1String(SmtpPasswordCipher::kPrefix)))
        return {};
    const QByteArray text = QStringView(value).mid(SmtpPasswordCipher::kPrefixLength).toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 40 bytes would be an empty message and still counts as sealed; encrypt() makes none,
    // as it returns early for empty text.
    if (!decoded || decoded.decoded.size() < SmtpPasswordCipher::kOverheadBytes)
        return {};
    return std::move(decoded.decoded);
}

} // namespace

// A key of any other size is dropped here, because libsodium takes a bare pointer and reads 32
// bytes from it.
SmtpPasswordCipher::SmtpPasswordCipher(const QByteArray &key)
    : key_(key.size() == crypto_secretbox_KEYBYTES ? key : QByteArray())
{
    initialiseSodium();
}

QString SmtpPasswordCipher::encrypt(const QString &clear) const
{
    if (clear.isEmpty())
        return {};
    // Never fall back to storing the password in clear.
    if (!hasKey())
        throw platform::Error(QStringLiteral("No hay clave de cifrado en la configuración del equipo (ClaveCifrado)"));
    QByteArray message = clear.toUtf8();
    if (message.size() > kMaxClearBytes) {
        sodium_memzero(message.data(), static_cast<size_t>(message.size()));
        throw platform::Error(QStringLiteral("La contraseña SMTP es demasiado larga para guardarla cifrada"));
    }

    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    unsigned char *nonce = bytes(sealed);
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    // The MAC is written first and the ciphertext after it, so the output starts right behind the
    // nonce and fills the buffer exactly.
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, bytes(message),
                          static_cast<unsigned long long>(message.size()), nonce, bytes(key_));
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));

    return QLatin1String(kPrefix) + QString::fromLatin1(sealed.toBase64());
}

bool SmtpPasswordCipher::isSealed(const QString &value) { return !sealedBytes(value).isEmpty(); }

QString SmtpPasswordCipher::decrypt(const QString &stored) const
{
    if (!hasKey())
        return stored;
    const QByteArray sealed = sealedBytes(stored);
    if (sealed.isEmpty())
        return stored;

    const unsigned char *nonce = bytes(sealed);
    const auto boxLength = static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES);
    QByteArray message(sealed.size() - kOverheadBytes, '\0');
    // A failed MAC check means another key or altered text; the message buffer is not used then.
    if (crypto_secretbox_open_easy(bytes(message), nonce + crypto_secretbox_NONCEBYTES, boxLength,
                                   nonce, bytes(key_)) != 0)
        return stored;
    const QString clear = QString::fromUtf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return clear;
}

QString SmtpPasswordCipher::passwordForLogin(const QString &value) const
{
    // The value may have been through decrypt() already; clear text lacks the stored form and
    // passes unchanged.
    const QString clear = decrypt(value);
    if (isSealed(clear))
        throw platform::Error(hasKey() ? kSealedElsewhere : kSealedWithoutKey);
    return clear;
}
