/*
 * Converts between a whole number of cents and text or doubles. Parsing and formatting use
 * integers and digit strings, so only the conversion from a double rounds.
 */
#include "core/money.h"

#include <QRegularExpression>
#include <cmath>

Money Money::fromDouble(double value) { return fromCents(static_cast<std::int64_t>(std::llround(value * 100.0))); }

std::optional<Money> Money::parse(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d{0,2}))?$"));
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 whole = m.captured(2).toLongLong(&ok);
    // The cap keeps the total near 9e15 cents, well inside 64 bits.
    if (!ok || whole > 90'000'000'000'000LL)
        return std::nullopt;
    QString frac = m.captured(3);
    // Padding makes "12.5" read as 1200 + 50 cents, not 1200 + 5.
    while (frac.size() < 2)
        frac += QLatin1Char('0');
    std::int64_t cents = whole * 100 + frac.toInt();
    if (m.captured(1) == QLatin1String("-"))
        cents = -cents;
    return fromCents(cents);
}

QString Money::toString() const
{
    const std::int64_t a = m_cents < 0 ? -m_cents : m_cents;
    return QStringLiteral("%1%2.%3")
        .arg(m_cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString Money::toShortString() const
{
    QString s = toString();
    // Trimming stops at the point, so 1500.00 becomes 1500. and then 1500.
    while (s.endsWith(QLatin1Char('0')) && s.contains(QLatin1Char('.')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}
