/*
 * Keeps the labels and money boxes of a sale in step with the ticked rows of the shared dataset
 * ADODS_xzkc. No sum is stored: each update counts the rows again through tally(). The widgets are
 * only pointed to, and a default-constructed object has null pointers, so it must be replaced by
 * one with widgets before use.
 */
#include "screens/courses/salefigures.h"

#include "data/kelvradm.h"
#include "widgets/messages.h"
#include "widgets/moneyedit.h"

#include <QLabel>

SaleFigures::SaleFigures(QLabel* count, QLabel* total, QLabel* owing, MoneyEdit* discount, MoneyEdit* received)
    : m_count(count),
      m_total(total),
      m_owing(owing),
      m_discount(discount),
      m_received(received)
{
}

Enrolment::Tally SaleFigures::tally() const { return Enrolment::tally(kelvraDMForm->ADODS_xzkc); }

void SaleFigures::reset()
{
    m_discount->setValue(Money());
    m_received->setValue(Money());
    show();
}

void SaleFigures::show()
{
    m_count->setText(tally().countText());
    m_total->setText(tally().totalText());
    showOwing();
}

void SaleFigures::showOwing() { m_owing->setText(tally().owingText(m_discount->value(), m_received->value())); }

void SaleFigures::tick(bool tickColumn)
{
    if (!tickColumn)
        return;
    switch (Enrolment::toggleWithin(kelvraDMForm->ADODS_xzkc, MoneyEdit::kMax)) {
    case Enrolment::Tick::None: return;
    case Enrolment::Tick::TooMuch: Messages::error(MoneyEdit::rangeMessage()); return;
    case Enrolment::Tick::Done: break;
    }
    m_count->setText(tally().countText());
    m_total->setText(tally().totalText());
    m_received->setValue(tally().receivedAfterTick());
    // Comes last because the owing amount reads the received box, which has just been set.
    showOwing();
}

void SaleFigures::discountChanged()
{
    m_received->setValue(tally().receivedAfterDiscount(m_discount->value()));
    showOwing();
}
