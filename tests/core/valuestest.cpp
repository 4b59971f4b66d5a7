/*
 * Runs a table of typed texts through Values::typedDate and checks each result against the date it
 * should mean, where a default QDate marks text that must be refused. Accepted text gives year,
 * month and day with one kind of separator or as eight bare digits.
 */
#include "core/values.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Values, TypedDatesMeanWhatWasTyped)
{
    struct Case {
        QString text;
        QDate date; // invalid: refused
    };
    const QDate sep1(2026, 9, 1);
    // clang-format off
    const Case cases[] = {
        {u"2026-09-01"_s, sep1},
        {u"2026-9-1"_s, sep1},
        {u"2026-09-1"_s, sep1},
        {u"2026/9/1"_s, sep1},
        {u"2026/09/01"_s, sep1},
        {u"2026.9.1"_s, sep1},
        {u"20260901"_s, sep1},
        {u"  2026-09-01 "_s, sep1},
        {u"2026-12-31"_s, QDate(2026, 12, 31)},
        {u"2024-02-29"_s, QDate(2024, 2, 29)},
        // Impossible days.
        {u"2026-02-30"_s, {}},
        {u"2025-02-29"_s, {}},
        {u"2026-13-01"_s, {}},
        {u"2026-00-10"_s, {}},
        {u"20260230"_s, {}},
        {u"0000-01-01"_s, {}},
        // Other text.
        {u""_s, {}},
        {u"2026-9/1"_s, {}},
        {u"2026-123-1"_s, {}},
        {u"2026-1-123"_s, {}},
        {u"2026-9-"_s, {}},
        {u"2026--9-1"_s, {}},
        {u"26-9-1"_s, {}},
        {u"2026 9 1"_s, {}},
        {u"2026-09-01 08:00:00"_s, {}},
        {u"2026090"_s, {}},
        {u"202609011"_s, {}},
        {u"2026-o9-01"_s, {}},
        {u"九月一日"_s, {}},
        {u"+026-09-01"_s, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QDate got = Values::typedDate(c.text);
        // Compared as text so that a mismatch prints readably. The validity check after it keeps a
        // refused date and an accepted one from passing on equal text.
        EXPECT_EQ(Values::dateText(got).toStdString(), Values::dateText(c.date).toStdString());
        EXPECT_EQ(got.isValid(), c.date.isValid());
    }
}
