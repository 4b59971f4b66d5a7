/*
 * Lists the operators, checks a typed password and stores a new one, all against the operator
 * table. Passwords are held as hashes, so comparing always goes through Passwords::verify() and
 * never through the SQL condition. The queries share the data module's datasets, which is why each
 * one opened here is closed again before returning.
 */
#include "rules/admin/operators.h"

#include "data/kelvradm.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "rules/admin/settings.h"

namespace Operators {

QStringList names()
{
    Dataset& ds = kelvraDMForm->ADODS_list;
    // As they were added, on either engine.
    ds.openSql(QStringLiteral("select [操作人员] from [操作人员] order by rowid"));
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.asString(QStringLiteral("操作人员"));
    ds.close();
    return out;
}

Check verify(const QString& name, const QString& typed)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select * from [操作人员] where [操作人员]=:czry"), {{QStringLiteral("czry"), name}});
    // An unknown name is told apart from a wrong password; the caller decides whether to show the
    // difference.
    if (q.isEmpty()) {
        q.close();
        return Check::NoSuchPerson;
    }
    // Taken out before the close, since the row is not available from a closed dataset.
    const QString stored = q.asString(QStringLiteral("操作密码"));
    q.close();
    return Passwords::verify(stored, typed) ? Check::Ok : Check::WrongPassword;
}

void setPassword(const QString& name, const QString& password)
{
    kelvraDMForm->ADOQ_change.execSql(QStringLiteral("update [操作人员] set [操作密码]=:mm where [操作人员]=:czry"),
                                      {{QStringLiteral("mm"), Passwords::hash(password)}, {QStringLiteral("czry"), name}});
}

// Read straight from the file: it may run between the steps of a screen that
// has the general query open.
bool superuserHasInitialPassword()
{
    const QVariant stored = kelvraDMForm->mainADOC.scalar(QStringLiteral(
                                                              "select [操作密码] from [操作人员] where [操作人员]=:czry"),
                                                          {{QStringLiteral("czry"), Schema::superuserName()}});
    // A null means there is no superuser row or no stored password, and neither counts as the
    // initial password.
    return !stored.isNull() && Passwords::verify(stored.toString(), installSettings().initialPassword);
}

} // namespace Operators
