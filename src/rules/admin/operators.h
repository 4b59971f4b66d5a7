#pragma once
// The operators of the system and their passwords, shared by login, log in
// again and change password. Plain rules: no widgets, no messages.
#include <QString>
#include <QStringList>

namespace Operators {

// Operator names in the order the engine returns them.
QStringList names();

enum class Check { NoSuchPerson, WrongPassword, Ok };
// Looks the operator up and compares the typed text, untrimmed, with the
// stored hash.
Check verify(const QString& name, const QString& typed);
// Stores the hash of the new password (already trimmed by the caller).
void setPassword(const QString& name, const QString& password);
// Whether the superuser's password is still the one a new file is made with
// (an install setting).
bool superuserHasInitialPassword();

} // namespace Operators
