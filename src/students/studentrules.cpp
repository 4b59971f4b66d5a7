#include "studentrules.h"

namespace StudentRules {

QString quoteFilterText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return t;
}

QString numberOrNameFilter(const QString& text)
{
    const QString t = quoteFilterText(text.trimmed());
    return QStringLiteral("[学员编号] like '*%1*' or [学员姓名] like '*%1*'").arg(t);
}

QString contactPhone(const QString& mobile, const QString& fixed)
{
    return mobile + QStringLiteral("；") + fixed;
}

} // namespace StudentRules
