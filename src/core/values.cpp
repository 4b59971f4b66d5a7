/*
 * Converts between QVariant values, stored text, typed dates and displayed text. The readers test
 * for an invalid or null value first and then branch on the type held; asDateTime() hands text to
 * parseDateTime(), and display() picks a reader by field kind before formatting. Both date parsers
 * share digits(), which reports a bad character as -1, and both return an invalid date for text
 * they cannot read. No state is kept between calls.
 */
#include "core/values.h"

namespace Values {

QString toStoredDateTime(const QDateTime& dt) { return dt.toString(QLatin1String(kStoredFormat)); }

QString toStoredDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }

namespace {
// Reads `n` digits at `at`; -1 when any of them is not a digit.
int digits(const QString& t, int at, int n)
{
    // Does no bounds check, so the caller must have made sure that at + n lies within the text.
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}
} // namespace

QDateTime parseDateTime(const QString& text)
{
    // Hand-parsed: this runs for every date of every row read, and
    // QDateTime::fromString is some twenty times slower.
    const QString t = text.trimmed();
    // These two lengths keep the fixed positions read below, up to index 18, inside the text.
    if (t.size() != 10 && t.size() != 19)
        return {};
    if (t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-'))
        return {};
    const QDate d(digits(t, 0, 4), digits(t, 5, 2), digits(t, 8, 2));
    // A bad month or day arrives as -1 and makes the date invalid, but QDate accepts year -1 (1
    // BCE), so the year needs a test of its own.
    if (!d.isValid() || digits(t, 0, 4) < 0)
        return {};
    if (t.size() == 10)
        return QDateTime(d, QTime(0, 0));
    const QChar sep = t.at(10);
    if ((sep != QLatin1Char(' ') && sep != QLatin1Char('T')) || t.at(13) != QLatin1Char(':')
        || t.at(16) != QLatin1Char(':'))
        return {};
    const int h = digits(t, 11, 2), m = digits(t, 14, 2), s = digits(t, 17, 2);
    if (h < 0 || m < 0 || s < 0 || !QTime::isValid(h, m, s))
        return {};
    return QDateTime(d, QTime(h, m, s));
}

QString asString(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toShortString();
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return toStoredDateTime(v.toDateTime());
    if (v.metaType() == QMetaType::fromType<QDate>())
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

qint64 asInt(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    // Division drops the fraction toward zero: 1999 cents gives 19 and -150 cents gives -1.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().cents() / 100;
    return v.toLongLong();
}

Money asMoney(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    // The type decides the unit: a floating 12.0 goes through fromDouble() as an amount, while an
    // integer 12 is taken as 12 cents. Text that does not parse becomes a default Money.
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return Money::fromDouble(v.toDouble());
    case QMetaType::QString: return Money::parse(v.toString()).value_or(Money());
    default: return Money::fromCents(v.toLongLong());
    }
}

QDateTime asDateTime(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return v.toDateTime();
    if (v.metaType() == QMetaType::fromType<QDate>())
        return QDateTime(v.toDate(), QTime(0, 0));
    return parseDateTime(v.toString());
}

bool asBool(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return false;
    return v.toBool();
}

QString display(const QVariant& v, FieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind) {
    case FieldKind::Money: return asMoney(v).toString();
    case FieldKind::DateTime: {
        const QDateTime dt = asDateTime(v);
        if (!dt.isValid())
            return {};
        // Midnight stands for no time of day, so a moment at exactly 00:00:00 is shown as its date
        // alone.
        if (dt.time() == QTime(0, 0))
            return dateText(dt.date());
        return toStoredDateTime(dt);
    }
    case FieldKind::Bool: return asBool(v) ? QStringLiteral("是") : QStringLiteral("否");
    case FieldKind::Integer: return QString::number(asInt(v));
    default: return asString(v);
    }
}

QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

QDate typedDate(const QString& text)
{
    const QString t = text.trimmed();
    // Both "20240305" and "2024-3-5" have eight characters; the fifth tells them apart.
    if (t.size() == 8 && t.at(4).isDigit()) {
        const int y = digits(t, 0, 4), m = digits(t, 4, 2), d = digits(t, 6, 2);
        return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
    }
    if (t.size() < 8 || t.size() > 10)
        return {};
    const QChar sep = t.at(4);
    if (sep != QLatin1Char('-') && sep != QLatin1Char('/') && sep != QLatin1Char('.'))
        return {};
    // For "2024-3-15" the second separator is at 6, leaving one digit for the month and 9 - 6 - 1
    // = 2 for the day.
    const int second = int(t.indexOf(sep, 5));
    // Month and day of one or two digits each.
    if (second < 6 || second > 7 || t.size() - second - 1 < 1 || t.size() - second - 1 > 2)
        return {};
    const int y = digits(t, 0, 4), m = digits(t, 5, second - 5), d = digits(t, second + 1, int(t.size()) - second - 1);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

} // namespace Values
