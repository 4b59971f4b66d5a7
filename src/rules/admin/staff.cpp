/*
 * Checks, adds and removes operators, changing the database through the shared data module. A
 * caller runs checkNew() first and create() only on Ok, since create() tests nothing itself.
 * Adding and deleting each write their audit entry in the same transaction as the rows it
 * describes.
 */
#include "rules/admin/staff.h"

#include "data/kelvradm.h"
#include "data/passwords.h"
#include "rules/admin/audit.h"

namespace Staff {

Check checkNew(const QString& name, const QString& password, const QString& repeat)
{
    if (name.isEmpty())
        return Check::EmptyName;
    if (password.isEmpty())
        return Check::EmptyPassword;
    Dataset& q = kelvraDMForm->ADOQ_findsamery;
    q.reopen({{QStringLiteral("czry"), name}});
    // Kept in a variable so that the shared query is closed on both outcomes.
    const bool taken = !q.isEmpty();
    q.close();
    if (taken)
        return Check::NameTaken;
    // Compared last, so a name already taken is reported even when the two passwords differ as
    // well.
    if (password != repeat)
        return Check::PasswordsDiffer;
    return Check::Ok;
}

void create(const QString& name, const QString& password)
{
    TkelvraDMForm& dm = *kelvraDMForm;
    dm.mainADOC.transaction([&] {
        dm.ADOQ_change.execSql(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values(:zyxm,:czmm)"),
                               {{QStringLiteral("zyxm"), name}, {QStringLiteral("czmm"), Passwords::hash(password)}});
        // The whole catalogue, in the engine's order, every right off.
        dm.ADOQ_change.execSql(QStringLiteral(
                                   "insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                                   "select :czry,[系统功能类别],[系统功能名称],:czqx from [操作权限集合表]"),
                               {{QStringLiteral("czry"), name}, {QStringLiteral("czqx"), false}});
        Audit::record(dm.mainADOC, Audit::Kind::OperatorAdded, QString(), QStringLiteral("操作员：") + name);
    });
}

void deleteCurrent(Dataset& operators)
{
    TkelvraDMForm& dm = *kelvraDMForm;
    // Read before anything is deleted: the rights rows and the audit entry both need the name, and
    // the row that holds it goes at the end.
    const QString name = operators.asString(QStringLiteral("操作人员"));
    dm.mainADOC.transaction([&] {
        dm.ADOQ_change.execSql(QStringLiteral("delete from [工作人员操作权限] where [操作人员]=:czry"),
                               {{QStringLiteral("czry"), name}});
        Audit::record(dm.mainADOC, Audit::Kind::OperatorDeleted, QString(), QStringLiteral("操作员：") + name);
        // Last: it drops the row from the list only once the file agrees.
        operators.deleteCurrent();
    });
}

} // namespace Staff
