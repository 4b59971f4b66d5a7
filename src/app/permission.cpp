/*
 * Decides whether the current operator may use a named function, taking the operator from
 * LoginForm and the right from the ADOQ_findgzqx query.
 */
#include "permission.h"

#include "app/forms.h"
#include "app/login.h"
#include "data/kelvradm.h"
#include "data/schema.h"
#include "widgets/messages.h"

bool PermissionGate(const QString& functionName)
{
    const QString who = LoginForm->OperatorName;
    if (who == Schema::superuserName())
        return true;
    Dataset& q = kelvraDMForm->ADOQ_findgzqx;
    q.reopen({{QStringLiteral("czry"), who}, {QStringLiteral("gnmc"), functionName}});
    // An operator with no row is refused; isEmpty comes first so that the field is read only when
    // a row exists.
    const bool granted = !q.isEmpty() && q.asBool(QStringLiteral("操作权限"));
    q.close();
    if (granted)
        return true;
    if (functionName == QStringLiteral("操作权限"))
        Messages::error(QStringLiteral("对不起，您无权进行操作权限设置！"));
    else
        Messages::error(QStringLiteral("对不起，您无权进行") + functionName + QStringLiteral("操作！"));
    return false;
}
