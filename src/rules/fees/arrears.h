#pragma once
// The payment records of a period and the arrears they leave per student.
// The period is worked out once per query, so the list and the arrears table
// always cover the same moments.
#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace Arrears {

struct Period {
    QDateTime from; // the first day, 00:00:00
    QDateTime to;   // the last day, 23:59:59
    QString text;   // "yyyy-mm-dd 至 yyyy-mm-dd", as the reports print it

    // :time1 and :time2 of the payment list and the rebuild.
    Params params() const;
};

Period day(const QDate& today);
// From the 1st of today's month up to today (not the month's end).
Period monthToDate(const QDate& today);
// A custom period; an end before the start is kept as it is and covers nothing.
Period between(const QDate& first, const QDate& last);

// Periods longer than this many days are summed along the number index.
inline constexpr int kShortPeriodDays = 62;

// Empties 学员欠费记录 and refills it with one row per student (every status,
// even without records in the period): the sums of that student's payment
// records in the period. One transaction, set statements only.
void rebuild(const Period& period);

// Filter texts for the two lists. The typed text is matched as a substring of
// the student number or name; it reaches the filter only inside a quoted literal.
QString recordsFilter(const QString& typed); // empty: no filter
QString arrearsFilter(const QString& typed); // always the non-zero balance test

} // namespace Arrears
