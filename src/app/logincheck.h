#pragma once
// The login checks with their messages, shared by login and log in again.
#include <QString>

class QComboBox;
class QLineEdit;

namespace LoginCheck {

// On a refusal shows why, resets and focuses the operator list or the
// password box, and returns false.
bool passes(const QString& name, QComboBox* list, QLineEdit* password);

} // namespace LoginCheck
