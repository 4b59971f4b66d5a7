#pragma once
// Operator passwords are kept as salted Argon2id hashes, never in the clear.
#include <QString>

namespace Passwords {

QString hash(const QString& password);
// Compares the typed text exactly (no trimming) against a stored hash.
bool verify(const QString& stored, const QString& typed);

} // namespace Passwords
