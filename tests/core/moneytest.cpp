/*
 * Pins down how amounts and stored values turn into text and back. Money works in whole cents, so
 * sums and comparisons are exact; it is checked through its two printed forms, its parser and its
 * conversion from double. Values reads variants, with null as zero, empty or invalid, and its date
 * tests hold the display and the parser to the same year-month-day form.
 */
#include "core/money.h"
#include "core/values.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Money, FormatsBothForms)
{
    // The fixed form keeps two decimals; the short one drops trailing zeros, and the point when
    // nothing follows it: 3750 gives 37.50 and 37.5. The case of -5 matters because its whole yuan
    // are 0, so the sign can't be taken from that part.
    struct Case {
        std::int64_t cents;
        const char* fixed;
        const char* shortForm;
    };
    // clang-format off
    const Case cases[] = {
        {150000, "1500.00", "1500"}, {3750, "37.50", "37.5"}, {-10000, "-100.00", "-100"},
        {0, "0.00", "0"}, {5, "0.05", "0.05"}, {-5, "-0.05", "-0.05"}, {123456, "1234.56", "1234.56"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixed);
        const Money m = Money::fromCents(c.cents);
        EXPECT_EQ(m.toString().toStdString(), c.fixed);
        EXPECT_EQ(m.toShortString().toStdString(), c.shortForm);
    }
}

TEST(Money, ParsesWhatAnOperatorTypes)
{
    EXPECT_EQ(Money::parse(u"1500"_s)->cents(), 150000);
    EXPECT_EQ(Money::parse(u" 37.5 "_s)->cents(), 3750);
    EXPECT_EQ(Money::parse(u"-100.00"_s)->cents(), -10000);
    EXPECT_EQ(Money::parse(u"1,234.56"_s)->cents(), 123456);
    EXPECT_EQ(Money::parse(u"0."_s)->cents(), 0);
    // Spaces around the amount are accepted, but not between sign and digits. A third decimal is
    // refused rather than rounded. A refusal is an empty optional, which keeps an empty entry
    // apart from a typed 0.
    for (const QString& bad : {u""_s, u"abc"_s, u"1.234"_s, u"1e5"_s, u"--1"_s, u"1.2.3"_s, u" - 1"_s})
        EXPECT_FALSE(Money::parse(bad).has_value()) << bad.toStdString();
}

TEST(Money, ArithmeticIsExact)
{
    // 0.1 + 0.2 in floating point is not 0.3; in cents it is.
    Money sum;
    for (int i = 0; i < 1000; ++i)
        sum += Money::fromCents(10);
    EXPECT_EQ(sum, Money::fromYuan(100));
    // The double sum lies a hair above 0.3, and the excess is gone once it is held in cents.
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2).cents(), 30);
    EXPECT_EQ(Money::fromDouble(-2.5).cents(), -250);
    EXPECT_LT(Money::fromCents(-1), Money());
}

TEST(Values, ReadNullAsZeroOrEmpty)
{
    // A default QVariant holds no type at all, so the readers can't rely on one being there.
    const QVariant null;
    EXPECT_EQ(Values::asInt(null), 0);
    EXPECT_TRUE(Values::asString(null).isEmpty());
    EXPECT_TRUE(Values::asMoney(null).isZero());
    EXPECT_FALSE(Values::asBool(null));
    EXPECT_FALSE(Values::asDateTime(null).isValid());
}

TEST(Values, DisplaysByKind)
{
    EXPECT_EQ(Values::display(QVariant::fromValue(Money::fromCents(3750)), FieldKind::Money), u"37.50"_s);
    // Midnight counts as no time given: the day shows alone, while any other time is written out
    // to the second.
    EXPECT_EQ(Values::display(QDateTime(QDate(2005, 12, 31), QTime(0, 0)), FieldKind::DateTime), u"2005-12-31"_s);
    EXPECT_EQ(Values::display(QDateTime(QDate(2005, 12, 31), QTime(8, 5, 3)), FieldKind::DateTime),
              u"2005-12-31 08:05:03"_s);
    EXPECT_EQ(Values::parseDateTime(u"2005-12-31"_s), QDateTime(QDate(2005, 12, 31), QTime(0, 0)));
    EXPECT_FALSE(Values::parseDateTime(u"2005-13-31"_s).isValid());
}

TEST(Values, ShowsADayWithoutItsTime)
{
    struct Case {
        const char* what;
        QDate day;
        QString text;
    };
    // A day that doesn't exist gives an empty text, not an error. Unreadable text ends the same
    // way, because the invalid moment it parses to has a null date.
    const Case cases[] = {
        {"a day", QDate(2005, 12, 31), u"2005-12-31"_s},
        {"month and day padded", QDate(2024, 2, 9), u"2024-02-09"_s},
        {"a null date", QDate(), QString()},
        {"no such day", QDate(2023, 2, 29), QString()},
        {"a moment's day", QDateTime(QDate(2005, 12, 31), QTime(23, 59, 59)).date(), u"2005-12-31"_s},
        {"a stored moment's day", Values::parseDateTime(u"2024-02-29 08:00:00"_s).date(), u"2024-02-29"_s},
        {"an invalid moment's day", QDateTime().date(), QString()},
        {"an unreadable text's day", Values::parseDateTime(u"2005/12/31"_s).date(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Values::dateText(c.day), c.text);
        // A grid shows a midnight moment as its day alone, in the same form.
        if (c.day.isValid()) {
            EXPECT_EQ(Values::display(QDateTime(c.day, QTime(0, 0)), FieldKind::DateTime), c.text);
        }
    }
}

TEST(Values, ParsesOnlyTheStoredForms)
{
    EXPECT_EQ(Values::parseDateTime(u"2005-12-31 23:59:59"_s), QDateTime(QDate(2005, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(Values::parseDateTime(u" 2024-02-29 "_s), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // A space or a T may stand before the time.
    EXPECT_EQ(Values::parseDateTime(u"2024-02-29T08:00:00"_s), QDateTime(QDate(2024, 2, 29), QTime(8, 0)));
    // Several of these have the length of a good date, such as -005-12-31, so a check of length
    // and dashes alone would let them in. Hour 24 is refused, not carried over to the next day,
    // and a time needs its seconds.
    for (const QString& bad :
         {u""_s, u"2023-02-29"_s, u"2005-1-31"_s, u"2005-12-31 24:00:00"_s, u"2005-12-31 08:60:00"_s, u"20a5-12-31"_s,
          u"2005/12/31"_s, u"2005-12-31 08:00"_s, u"2005-12-31x08:00:00"_s, u"-005-12-31"_s})
        EXPECT_FALSE(Values::parseDateTime(bad).isValid()) << bad.toStdString();
}
