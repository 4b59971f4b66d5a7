/*
 * Hashes operator passwords with libsodium and checks typed text against a stored hash, which
 * carries its own salt and cost settings and so needs nothing kept beside it.
 */
#include "passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace {
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

namespace Passwords {

QString hash(const QString& password)
{
    ensureSodium();
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verify(const QString& stored, const QString& typed)
{
    ensureSodium();
    const QByteArray s = stored.toLatin1();
    // Text that is empty, or too long for libsodium's buffer with its closing zero, counts as a
    // wrong password, not an error.
    if (s.isEmpty() || s.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray t = typed.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), t.constData(), quint64(t.size())) == 0;
}

} // namespace Passwords
