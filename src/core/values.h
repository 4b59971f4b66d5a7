#pragma once
// The value kinds of the system's columns and how a value is held in a QVariant:
//   Text, LongText -> QString     Integer -> qint64     Money -> Money
//   DateTime       -> QDateTime   Bool    -> bool       Null  -> invalid QVariant
#include "core/money.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

enum class FieldKind { Text, LongText, Integer, Money, DateTime, Bool };

namespace Values {

// The one stored form of a moment: "yyyy-MM-dd hh:mm:ss".
inline constexpr const char* kStoredFormat = "yyyy-MM-dd hh:mm:ss";

QString toStoredDateTime(const QDateTime& dt);
QString toStoredDate(const QDate& d); // midnight of that day
// Reads "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" (also "yyyy-MM-ddThh:mm:ss");
// an invalid QDateTime for anything else.
QDateTime parseDateTime(const QString& text);

// Reading a value as another kind; Null reads as 0, empty text, false.
QString asString(const QVariant& v);
qint64 asInt(const QVariant& v);
Money asMoney(const QVariant& v);
QDateTime asDateTime(const QVariant& v);
bool asBool(const QVariant& v);

// How a grid or report shows a value of that kind: money "0.00", a date
// "yyyy-MM-dd" (with " hh:mm:ss" when it has a time of day), yes/no "是"/"否".
QString display(const QVariant& v, FieldKind kind);
// A day as it is shown: "yyyy-MM-dd", empty for a null or invalid date (a
// moment shows its day through date()).
QString dateText(const QDate& d);
// A day as the operator types it: "yyyy-mm-dd", "yyyy-m-d", "yyyy/m/d",
// "yyyy.m.d" (one separator throughout) or "yyyymmdd", blanks around
// ignored. Invalid for any other text and for a day that does not exist.
QDate typedDate(const QString& text);

} // namespace Values
