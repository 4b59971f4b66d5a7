#include "rules/attendance/checkins.h"
#include "data/kelvradm.h"
#include "support/school.h"
#include "support/system.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using school::Course;

namespace {
const QDate kToday(2026, 3, 10);
} // namespace

TEST(Checkins, TheStatisticsListShowsTheCounterOfItsCurrentRowOnly)
{
    harness::SystemFixture sys;
    ASSERT_TRUE(sys.start());
    Database& db = sys.db();
    const Course piano{u"K01"_s, u"钢琴"_s, 10};
    const Course open{u"K02"_s, u"书法"_s, 0};
    school::addCourse(db, piano);
    school::addCourse(db, open);
    school::addStudent(db, {u"0001"_s, u"张三"_s});
    Dataset& list = kelvraDMForm->ADODS_xykctj; // newest enrolment first

    struct Case {
        const char* what;
        const Course& course;
        qint64 remaining; // the enrolment's counter before
        bool listOpen;
        bool otherCurrent;  // the list stands on another enrolment
        qint64 file, shown; // the enrolment's counter afterwards, in the file and in the list
    };
    // clang-format off
    const Case cases[] = {
        {"counted, its row current", piano, 5, true, false, 4, 4},
        {"counted, another row current", piano, 5, true, true, 4, 5},
        {"not counted", open, 0, true, false, 0, 0},
        {"refused: none left", piano, 0, true, false, 0, 0},
        {"list closed", piano, 5, false, false, 4, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(u"delete from [学员课程]"_s);
        const qint64 k = school::enrol(db, u"0001"_s, u"张三"_s, c.course, c.remaining, QDateTime(kToday, QTime(8, 0)));
        const qint64 other = school::enrol(db, u"0001"_s, u"张三"_s, piano, 7, QDateTime(kToday, QTime(7, 0)));
        list.close();
        if (c.listOpen) {
            list.open();
            list.setCurrentRow(c.otherCurrent ? 1 : 0);
        }
        const Checkins::DeskResult r = Checkins::atDesk(k, u"0001"_s, u"张三"_s, kToday);
        db.transaction([&] { Checkins::showRemaining(list, k, r); });
        EXPECT_EQ(school::remaining(db, k), c.file);
        EXPECT_EQ(school::remaining(db, other), 7);
        if (!c.listOpen) {
            EXPECT_FALSE(list.isOpen());
            continue;
        }
        EXPECT_EQ(list.valueAt(0, list.fieldIndex(u"有效次数"_s)).toLongLong(), c.shown);
        EXPECT_EQ(list.valueAt(1, list.fieldIndex(u"有效次数"_s)).toLongLong(), 7);
    }
    list.close();
}
