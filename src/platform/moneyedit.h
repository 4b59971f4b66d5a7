#pragma once
// The amount box of every money field: two decimals shown, empty for zero,
// only money typed (digits, one point, at most two decimals, a leading minus).
#include "platform/money.h"

#include <QLineEdit>

class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    // Whole yuan the box accepts; beyond that the value is refused.
    static constexpr std::int64_t kMaxYuan = 999'999'999;

    explicit MoneyEdit(QWidget* parent = nullptr);

    // The amount typed; an empty box is 0. Throws MoneyError on text that is
    // not an amount (which the validator keeps out of typing).
    Money value() const;
    // True when the text is an amount within range (empty counts as 0).
    bool isValid() const;
    void setValue(Money m);

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void reformat();
};

class MoneyError : public std::runtime_error {
public:
    explicit MoneyError(const QString& text);
};
