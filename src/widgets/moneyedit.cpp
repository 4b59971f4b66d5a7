#include "widgets/moneyedit.h"

#include "widgets/messages.h"

#include <QRegularExpression>
#include <QValidator>

MoneyError::MoneyError(const QString& text)
    : std::runtime_error(text.toStdString())
{
}

namespace {

// "-", "." and "" are what a user has typed before the first digit: 0.
QString amountText(const QString& typed)
{
    QString t = typed.trimmed();
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    else if (t.startsWith(QLatin1String("-.")))
        t.insert(1, QLatin1Char('0'));
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("0.") || t == QLatin1String("-0."))
        return QStringLiteral("0");
    return t;
}

bool inRange(Money m) { return m <= MoneyEdit::kMax && m >= -MoneyEdit::kMax; }

// Money typed or pasted: the shape of an amount, and within the range. A text
// of the right shape but too large is remembered, so the box can say why it
// refused the key or the paste.
class AmountValidator : public QValidator {
public:
    using QValidator::QValidator;
    mutable bool tooLarge = false;

    State validate(QString& input, int&) const override
    {
        static const QRegularExpression shape(QStringLiteral("^-?[0-9]*(\\.[0-9]{0,2})?$"));
        tooLarge = false;
        if (!shape.match(input).hasMatch())
            return Invalid;
        const QString digits = input.section(QLatin1Char('.'), 0, 0).remove(QLatin1Char('-'));
        // Leading zeros don't make an amount larger.
        QString whole = digits;
        while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
            whole.remove(0, 1);
        if (whole.size() > 9) {
            tooLarge = true;
            return Invalid;
        }
        return Acceptable;
    }
};

} // namespace

MoneyEdit::MoneyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new AmountValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::inputRejected, this, &MoneyEdit::onInputRejected);
    setText(QString());
}

QString MoneyEdit::rangeMessage()
{
    return QStringLiteral("金额超出范围：最多%1元（两位小数）。").arg(kMax.toString());
}

bool MoneyEdit::isValid() const
{
    const auto m = Money::parse(amountText(text()));
    return m && inRange(*m);
}

Money MoneyEdit::value() const
{
    const auto m = Money::parse(amountText(text()));
    if (!m)
        throw MoneyError(QStringLiteral("“%1”不是有效的金额。").arg(text().trimmed()));
    if (!inRange(*m))
        throw MoneyError(rangeMessage());
    return *m;
}

void MoneyEdit::setValue(Money m)
{
    if (!inRange(m))
        throw MoneyError(rangeMessage());
    setText(m.isZero() ? QString() : m.toString());
}

void MoneyEdit::onInputRejected()
{
    auto* v = static_cast<const AmountValidator*>(validator());
    if (v->tooLarge) {
        v->tooLarge = false;
        Messages::error(rangeMessage());
    }
}

void MoneyEdit::reformat()
{
    if (isValid())
        setValue(value());
}

void MoneyEdit::focusOutEvent(QFocusEvent* e)
{
    reformat();
    QLineEdit::focusOutEvent(e);
}
