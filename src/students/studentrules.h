#pragma once
// Small rules about students that several screens share.
#include <QString>

namespace StudentRules {

// Operator text placed between single quotes of a filter: quotes doubled.
QString quoteFilterText(const QString& text);
// "[学员编号] like '*T*' or [学员姓名] like '*T*'" for the trimmed text T.
QString numberOrNameFilter(const QString& text);
// "[学员状态]='正常'": the lists that show active students only.
QString activeFilter();
// 移动电话 and 固定电话 joined by the full-width semicolon.
QString contactPhone(const QString& mobile, const QString& fixed);

} // namespace StudentRules
