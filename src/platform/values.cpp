/*
 * Converts database values held in QVariant to the program's types, and to text for storage or
 * display. A null or invalid variant gives the empty value of the wanted type: zero, false, an
 * empty string or an invalid date-time. display() picks the conversion by field kind and builds on
 * the other functions here.
 */
#include "values.h"

namespace Values {

QString toStoredDateTime(const QDateTime& dt)
{
    return dt.toString(QLatin1String(kStoredFormat));
}

QString toStoredDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

// Tries the stored format, then the ISO form with T, then a bare date, which becomes midnight.
// Text in none of these gives an invalid QDateTime, not an error.
QDateTime parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QLatin1String(kStoredFormat));
    if (dt.isValid())
        return dt;
    dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    if (dt.isValid())
        return dt;
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    return {};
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
    // Whole yuan, cut toward zero: 1999 cents give 19.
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
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Money::fromDouble(v.toDouble());
    case QMetaType::QString:
        // Text that is no amount counts as zero.
        return Money::parse(v.toString()).value_or(Money());
    default:
        // A plain integer is taken as cents: 1250 is 12.50 yuan. asInt() gives yuan for a Money,
        // so the two do not undo each other.
        return Money::fromCents(v.toLongLong());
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
    case FieldKind::Money:
        return asMoney(v).toString();
    case FieldKind::DateTime: {
        const QDateTime dt = asDateTime(v);
        if (!dt.isValid())
            return {};
        // A time of midnight marks a bare date, as toStoredDate() writes it, so only the date is
        // shown.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return toStoredDateTime(dt);
    }
    case FieldKind::Bool:
        return asBool(v) ? QStringLiteral("是") : QStringLiteral("否");
    case FieldKind::Integer:
        return QString::number(asInt(v));
    default:
        return asString(v);
    }
}

} // namespace Values
