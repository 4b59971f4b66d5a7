#include "studentrules.h"

#include "data/filtertext.h"

namespace StudentRules {

QString quoteFilterText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return t;
}

QString numberOrNameFilter(const QString& text)
{
    const QString t = text.trimmed();
    return FilterText::anyOf({FilterText::contains(QStringLiteral("学员编号"), t),
                              FilterText::contains(QStringLiteral("学员姓名"), t)});
}

QString activeFilter() { return FilterText::equals(QStringLiteral("学员状态"), QStringLiteral("正常")); }

QString contactPhone(const QString& mobile, const QString& fixed)
{
    return mobile + QStringLiteral("；") + fixed;
}

} // namespace StudentRules
