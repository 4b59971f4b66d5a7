#pragma once
// Checking an operator's password, shared by login, log in again and
// change password.
#include <QString>

class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Operators {

enum class Check { NoSuchPerson, WrongPassword, Ok };
// Looks the operator up through ADOQ_change and compares the typed text,
// untrimmed, against the stored hash.
Check verify(const QString& name, const QString& typed);
// Stores the hash of the new password (already trimmed by the caller).
void setPassword(const QString& name, const QString& password);

// The login checks with their messages: on a refusal the list or the
// password box is reset and focused, and false is returned.
bool checkLogin(const QString& name, QComboBox* list, QLineEdit* password);

// Lays out the small operator dialogs: two captioned boxes over two buttons
// that Enter does not press.
void layOutDialog(QDialog* dialog, const QString& caption1, QWidget* box1, const QString& caption2, QWidget* box2,
                  QPushButton* ok, QPushButton* cancel);

} // namespace Operators
