#pragma once
// The system's clock. Tests fix it; everything else asks it for today and now.
#include <QDateTime>

namespace Clock {

QDateTime now(); // to the second
QDate today();
void setFixed(const QDateTime& moment); // an invalid moment releases the clock

} // namespace Clock
