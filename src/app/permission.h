#pragma once
#include <QString>

// Runs as the first step of every gated entry. The superuser passes without a
// lookup; anyone else needs the right set in 工作人员操作权限. A refusal shows
// its message and returns false.
bool PermissionGate(const QString& functionName);
