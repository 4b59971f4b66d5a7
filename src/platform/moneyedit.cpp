#include "moneyedit.h"

#include <QRegularExpressionValidator>

namespace {
// Up to nine whole digits keep every sum of amounts far inside the cents range.
const QRegularExpression kAmount(QStringLiteral("^-?\\d{0,9}(\\.\\d{0,2})?$"));
} // namespace

MoneyError::MoneyError(const QString& text)
    : std::runtime_error(text.toStdString())
{
}

MoneyEdit::MoneyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(kAmount, this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(Money());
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
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("0."))
        return QStringLiteral("0");
    return t;
}
} // namespace

bool MoneyEdit::isValid() const
{
    const auto m = Money::parse(amountText(text()));
    return m && qAbs(m->cents()) <= kMaxYuan * 100 + 99;
}

Money MoneyEdit::value() const
{
    const auto m = Money::parse(amountText(text()));
    if (!m || qAbs(m->cents()) > kMaxYuan * 100 + 99)
        throw MoneyError(QStringLiteral("“%1”不是有效的金额（最多%2元，两位小数）。").arg(text().trimmed()).arg(kMaxYuan));
    return *m;
}

// Zero shows as an empty box.
void MoneyEdit::setValue(Money m) { setText(m.isZero() ? QString() : m.toString()); }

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
