/*
 * Hashes and checks passwords with libsodium's Argon2id, using its interactive limits. The library
 * is initialised once, on first use.
 */
#include "components/PasswordHash.h"

#include <QByteArray>

#include <sodium.h>

namespace PasswordHash {

namespace {
bool ready()
{
    // A function-local static runs sodium_init a single time, even across threads. Later calls
    // reuse its result.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}
}  // namespace

QString hash(const QString& password)
{
    if (!ready())
        return {};
    const QByteArray secret = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, secret.constData(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    // The encoded string is ASCII, so Latin-1 keeps it byte for byte, and verify converts it back
    // the same way.
    return QString::fromLatin1(out);
}

bool verify(const QString& encodedHash, const QString& password)
{
    if (!ready() || encodedHash.isEmpty())
        return false;
    const QByteArray stored = encodedHash.toLatin1();
    const QByteArray secret = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), secret.constData(), secret.size()) == 0;
}

}  // namespace PasswordHash
