#pragma once
// Refunds: courses withdrawn and money paid back. The courses offered for
// withdrawal are a work table (退报课程); saving deletes the ticked
// enrolments and writes one refund record, all or nothing.
#include "core/money.h"

#include <QList>
#include <QString>

class Dataset;

namespace Refunds {

// Refills the list with the student's enrolments (ADOQ_xykc as opened for
// the student), unticked, each keeping its 编号.
void fillFromEnrolments(Dataset& list, Dataset& enrolments);
// Refills the list with the active catalogue courses (编号 0): what the
// dialog shows before a student is picked.
void fillFromCatalogue(Dataset& list);
// The 编号 of the ticked rows.
QList<qint64> tickedEnrolments(const Dataset& list);

// Deletes those enrolments of the student and records the refund of
// feeTotal with paidBack actually paid back; empty when saved. When one of
// them is gone already (withdrawn meanwhile, at another desk) nothing is
// deleted or booked: alreadyWithdrawn(). Joins the caller's transaction.
[[nodiscard]] QString save(const QString& studentNo, const QString& studentName, const QList<qint64>& enrolments,
                           Money feeTotal, Money paidBack, const QString& remark, const QString& operatorName);
inline QString alreadyWithdrawn() { return QStringLiteral("所选课程已经退费，本次退费没有保存。请核对课程后再试。"); }

} // namespace Refunds
