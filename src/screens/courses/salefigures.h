#pragma once
// The figures of a sale over the pick list 选择课程, as the payment dialog,
// registration and batch payment show them: the count and total labels, the
// owing label, and the discount and received boxes, all worked out from the
// ticked rows.
#include "rules/courses/enrolment.h"

class MoneyEdit;
class QLabel;

class SaleFigures {
public:
    SaleFigures() = default;
    SaleFigures(QLabel* count, QLabel* total, QLabel* owing, MoneyEdit* discount, MoneyEdit* received);

    Enrolment::Tally tally() const;
    // Both amounts back to 0, every label from the rows.
    void reset();
    void show();
    void showOwing();
    // A click on the grid: a tick flips the row unless the total would pass
    // what the money box holds; received then becomes the new total.
    void tick(bool tickColumn);
    // The discount changed: received follows.
    void discountChanged();

private:
    QLabel* m_count = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_owing = nullptr;
    MoneyEdit* m_discount = nullptr;
    MoneyEdit* m_received = nullptr;
};
