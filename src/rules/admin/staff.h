#pragma once
// Operators added and removed by the administration screens, with their
// rights rows. Plain rules: no widgets, no messages.
#include <QString>

class Dataset;

namespace Staff {

enum class Check { Ok, EmptyName, EmptyPassword, NameTaken, PasswordsDiffer };
// The checks of a new operator, in the order the dialog makes them; the three
// texts are already trimmed. Looks the name up through ADOQ_findsamery.
Check checkNew(const QString& name, const QString& password, const QString& repeat);
// Inserts the operator with the hash of the password, and one rights row per
// function of the catalogue, all off. One transaction.
void create(const QString& name, const QString& password);
// Deletes the operator at the current row of `operators` (ADODS_gzry) and
// their rights rows. One transaction.
void deleteCurrent(Dataset& operators);

} // namespace Staff
