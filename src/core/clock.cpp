/*
 * Gives the current time, or a fixed moment while setFixed holds a valid one.
 */
#include "core/clock.h"

namespace {
QDateTime& fixed()
{
    static QDateTime f;
    return f;
}
} // namespace

namespace Clock {

QDateTime now()
{
    if (fixed().isValid())
        return fixed();
    QDateTime n = QDateTime::currentDateTime();
    // Drops the milliseconds rather than rounding: 10:15:30.900 becomes 10:15:30.
    n.setTime(QTime(n.time().hour(), n.time().minute(), n.time().second()));
    return n;
}

QDate today() { return now().date(); }

void setFixed(const QDateTime& moment) { fixed() = moment; }

} // namespace Clock
