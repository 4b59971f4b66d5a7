#include "operators.h"

#include "data/kelvradm.h"
#include "data/passwords.h"

namespace Operators {

Check verify(const QString& name, const QString& typed)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.close();
    q.setSql(QStringLiteral("select * from [操作人员] where [操作人员]=:czry"));
    q.clearParams();
    q.setParam(QStringLiteral("czry"), name);
    q.open();
    if (q.isEmpty()) {
        q.close();
        return Check::NoSuchPerson;
    }
    const QString stored = q.asString(QStringLiteral("操作密码"));
    q.close();
    return Passwords::verify(stored, typed) ? Check::Ok : Check::WrongPassword;
}

void setPassword(const QString& name, const QString& password)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.close();
    q.setSql(QStringLiteral("update [操作人员] set [操作密码]=:mm where [操作人员]=:czry"));
    q.clearParams();
    q.setParam(QStringLiteral("mm"), Passwords::hash(password));
    q.setParam(QStringLiteral("czry"), name);
    q.exec();
}

} // namespace Operators
