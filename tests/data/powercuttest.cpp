// Power cuts at every write, sync and delete of a save, and right after it
// returns, on the disk model of support/powercut.h.
#include "support/powercut.h"
#include "core/clock.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "rules/students/registration.h"
#include "support/system.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Registration::Student zhang()
{
    Registration::Student s;
    s.number = u"0007"_s;
    s.name = u"张三"_s;
    s.enrolled = QDate(2026, 3, 1);
    s.sex = u"男"_s;
    s.status = u"正常"_s;
    return s;
}

void registerZhang()
{
    const Enrolment::Course piano{u"K01"_s, u"钢琴"_s, {}, {}, Money::fromYuan(800), 8, 16, {}};
    const Enrolment::Course calligraphy{u"K02"_s, u"书法"_s, {}, {}, Money::fromYuan(400), 0, 10, {}};
    ASSERT_EQ(Registration::add(zhang(), {piano, calligraphy}, Money::fromYuan(1200), Money::fromYuan(200),
                                Money::fromYuan(900), u"首付"_s, u"超级用户"_s),
              QString());
}

// The rows of the registration the file holds: student, courses, payment.
struct Held {
    int students = -1, courses = -1, payments = -1;
    QString integrity;
};

Held readBack(const QString& path, const QString& key)
{
    Held h;
    Database db;
    db.open(path, key);
    h.integrity = Values::asString(db.scalar(u"pragma integrity_check"_s));
    const auto count = [&](const QString& table) {
        return Values::asInt(db.scalar(u"select count(*) from [%1] where [学员编号]='0007'"_s.arg(table)));
    };
    h.students = count(u"学员基本信息"_s);
    h.courses = count(u"学员课程"_s);
    h.payments = count(u"学员交费记录"_s);
    return h;
}

class PowerCuts : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    }
    void TearDown() override { Clock::setFixed({}); }
    QString live() const { return sys.settings.databasePath(); }

    // Registers at each cut in turn, from the first write of the save to
    // right after it returned. The cases where a registration the program
    // reported saved is gone afterwards; every other outcome is checked.
    int lostReported(const char* synchronous)
    {
        kelvraDMForm->closeConnection();
        const QByteArray before = [&] {
            QFile f(live());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        harness::PowerCut disk(sys.settings.dataDir);
        int lost = 0;
        for (int at = 1;; ++at) {
            SCOPED_TRACE(at);
            kelvraDMForm->mainADOC.open(live(), sys.settings.key);
            if (synchronous)
                kelvraDMForm->mainADOC.exec(QString::fromLatin1(synchronous));
            disk.cutAt(at);
            bool reported = false;
            try {
                registerZhang();
                reported = true;
            } catch (...) {
            }
            const bool afterReturn = !disk.isCut();
            disk.cut();
            kelvraDMForm->closeConnection();
            disk.restoreDisk();

            const Held h = readBack(live(), sys.settings.key);
            EXPECT_EQ(h.integrity, u"ok"_s);
            const bool whole = h.students == 1 && h.courses == 2 && h.payments == 1;
            const bool none = h.students == 0 && h.courses == 0 && h.payments == 0;
            EXPECT_TRUE(whole || none) << h.students << " " << h.courses << " " << h.payments;
            EXPECT_EQ(reported, afterReturn);
            if (reported && !whole)
                ++lost;

            // The next cut starts from the file before the registration.
            QFile f(live());
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(before);
            f.close();
            QFile::remove(live() + u"-journal"_s);
            disk.restoreDisk();
            if (afterReturn)
                break;
        }
        kelvraDMForm->mainADOC.open(live(), sys.settings.key);
        return lost;
    }
};

TEST_F(PowerCuts, ARegistrationIsWholeOrAbsentAndThereOnceReportedSaved)
{
    // synchronous=FULL leaves the journal's deletion to chance: the journal
    // comes back after the cut and rolls the reported registration away.
    EXPECT_GT(lostReported("PRAGMA synchronous=FULL"), 0);
    // What the program sets on its connections.
    EXPECT_EQ(lostReported(nullptr), 0);
}

} // namespace
