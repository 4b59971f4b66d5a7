#pragma once
// Exact money: a whole number of cents. Never a floating value.
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(std::int64_t cents)
    {
        Money m;
        m.m_cents = cents;
        return m;
    }
    static constexpr Money fromYuan(std::int64_t yuan) { return fromCents(yuan * 100); }
    // Rounds half away from zero to the nearest cent.
    static Money fromDouble(double value);
    // Accepts "12", "12.5", "-12.50", " 1,234.56 "; nullopt for anything else
    // or more than two decimals.
    static std::optional<Money> parse(const QString& text);

    constexpr std::int64_t cents() const { return m_cents; }
    double toDouble() const { return double(m_cents) / 100.0; }
    bool isZero() const { return m_cents == 0; }

    // "0.00" form: 1500.00, 37.50, -100.00
    QString toString() const;
    // Shortest decimal form: 1500, 37.5, -100, 0.05
    QString toShortString() const;

    constexpr Money operator+(Money o) const { return fromCents(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return fromCents(m_cents - o.m_cents); }
    constexpr Money operator-() const { return fromCents(-m_cents); }
    constexpr Money operator*(std::int64_t n) const { return fromCents(m_cents * n); }
    Money& operator+=(Money o)
    {
        m_cents += o.m_cents;
        return *this;
    }
    Money& operator-=(Money o)
    {
        m_cents -= o.m_cents;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    std::int64_t m_cents = 0;
};

Q_DECLARE_METATYPE(Money)
