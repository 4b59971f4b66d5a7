#pragma once
// Checking an operator's password, shared by login, log in again and
// change password.
#include <QString>

namespace Operators {

enum class Check { NoSuchPerson, WrongPassword, Ok };
// Looks the operator up through ADOQ_change and compares the typed text,
// untrimmed, against the stored hash.
Check verify(const QString& name, const QString& typed);
// Stores the hash of the new password (already trimmed by the caller).
void setPassword(const QString& name, const QString& password);

} // namespace Operators
