/*
 * Turns the verdict of Operators::verify into a message, a reset control and a yes or no for the
 * caller. A success leaves both controls untouched, so emptying the password box is up to the
 * caller.
 */
#include "logincheck.h"

#include "rules/admin/operators.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QLineEdit>

namespace LoginCheck {

bool passes(const QString& name, QComboBox* list, QLineEdit* password)
{
    switch (Operators::verify(name, password->text())) {
    case Operators::Check::NoSuchPerson:
        Messages::error(QStringLiteral("查无此人！"));
        list->setCurrentIndex(-1);
        list->setFocus();
        return false;
    case Operators::Check::WrongPassword:
        Messages::error(QStringLiteral("您输入的密码不对，不能登陆！"));
        password->clear();
        password->setFocus();
        return false;
    case Operators::Check::Ok: break;
    }
    return true;
}

} // namespace LoginCheck
