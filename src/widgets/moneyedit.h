#pragma once
// The amount box of every money field: two decimals shown, empty for zero,
// only money typed (digits, one point, at most two decimals, a leading minus).
// An amount beyond the range is refused with a message, never wrapped.
#include "core/money.h"

#include <QLineEdit>
#include <stdexcept>

class MoneyError : public std::runtime_error {
public:
    explicit MoneyError(const QString& text);
};

class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    // Whole yuan the box accepts; beyond that the value is refused. Sums of a
    // few thousand such amounts stay far inside the cents range.
    static constexpr std::int64_t kMaxYuan = 999'999'999;
    static constexpr Money kMax = Money::fromCents(kMaxYuan * 100 + 99);

    explicit MoneyEdit(QWidget* parent = nullptr);

    // The amount typed; an empty box is 0. Throws MoneyError on text that is
    // not an amount in range (which typing and pasting cannot produce).
    Money value() const;
    // True when the text is an amount within range (empty counts as 0).
    bool isValid() const;
    // Shows the amount with two decimals (empty for zero). An amount beyond
    // the range throws MoneyError and leaves the box as it was.
    void setValue(Money m);

    // The message for an amount beyond the range.
    static QString rangeMessage();

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void onInputRejected();
    void reformat();
};
