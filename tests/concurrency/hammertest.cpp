// Eight desks at once on one school for a few seconds: check-ins at the desk
// and the front door, course payments, repayments and registrations, as fast
// as the engine lets them. Half the desks wait hardly at all for another's
// lock, so the engine refuses some of their writes. Afterwards the file holds
// every write a desk was told was saved, nothing of one it was told was not,
// and its figures agree with themselves.
#include "rules/attendance/checkins.h"
#include "rules/courses/enrolment.h"
#include "rules/fees/payments.h"
#include "rules/students/registration.h"
#include "core/clock.h"
#include "support/desks.h"
#include "support/harness.h"
#include "support/school.h"

#include <QHash>
#include <QMap>
#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using harness::Desk;
using school::Course;

namespace {

constexpr int kDesks = 8;
constexpr int kStudents = 6;
constexpr qint64 kFirstSessions = 2; // each student's first piano enrolment
constexpr qint64 kSoldSessions = 3;  // each piano enrolment sold during the run
constexpr auto kRunFor = std::chrono::seconds(3);

const Course kPiano{u"K01"_s, u"钢琴"_s, 10, {}, {}, u"正常"_s, Money::fromYuan(1000)};
const Course kCalligraphy{u"K02"_s, u"书法"_s, 0, {}, {}, u"正常"_s, Money::fromYuan(500)};

QString studentNo(int s) { return u"%1"_s.arg(s + 1, 4, 10, QLatin1Char('0')); }
QString studentName(int s) { return u"学员%1"_s.arg(s + 1); }

// What one desk was told. Every write that moves money or registers carries
// its own tag (the remark), so the file shows which of them it holds.
struct DeskLog {
    QStringList sold;               // tags of the course sales saved (an enrolment and its payment)
    QStringList repaid;             // tags of the repayments saved
    QStringList refused;            // tags of sales, repayments and registrations refused
    QStringList words;              // what the engine's refusals said
    qint64 checkins = 0;            // attendance rows written
    int turnedAway = 0;             // check-ins the rules refused (no session left, just swiped)
    int busy = 0;                   // attempts of any kind the engine refused
    QMap<QString, QString> numbers; // registration tag -> the number it got
};

Enrolment::Course soldPiano(const QString& tag)
{
    return {kPiano.number, kPiano.name, {}, {}, kPiano.fee, kSoldSessions, 20, tag};
}

void work(int desk, const std::vector<std::array<qint64, 2>>& enrolments, DeskLog& log)
{
    std::mt19937 random(unsigned(desk) + 1);
    const QString operatorName = u"前台%1"_s.arg(desk);
    const auto until = std::chrono::steady_clock::now() + kRunFor;
    for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
        const QString tag = u"d%1-%2"_s.arg(desk).arg(n);
        const int s = int(random() % kStudents);
        const int what = int(random() % 6);
        bool tagged = false;
        try {
            switch (what) {
            case 0:
            case 1: {
                const Checkins::DeskResult r = Checkins::atDesk(enrolments[size_t(s)][size_t(what)], studentNo(s),
                                                                studentName(s), Clock::today());
                if (r.refusal.isEmpty())
                    ++log.checkins;
                else
                    ++log.turnedAway;
                break;
            }
            case 2: {
                const Checkins::DoorResult r = Checkins::atFrontDoor(studentNo(s), studentName(s),
                                                                     {{kPiano.number, kPiano.name},
                                                                      {kCalligraphy.number, kCalligraphy.name}},
                                                                     Clock::today());
                log.checkins += r.written;
                if (!r.refusal.isEmpty())
                    ++log.turnedAway;
                break;
            }
            case 3:
                tagged = true;
                Enrolment::sell(studentNo(s), studentName(s), {soldPiano(tag)}, kPiano.fee,
                                Money::fromYuan(int(random() % 3) * 100), Money::fromYuan(int(random() % 11) * 100),
                                tag, operatorName);
                log.sold << tag;
                break;
            case 4:
                tagged = true;
                Payments::write(Payments::repayment(studentNo(s), studentName(s), Money::fromYuan(50), tag),
                                operatorName);
                log.repaid << tag;
                break;
            case 5: {
                tagged = true;
                Registration::Student student;
                student.name = u"新生"_s + tag;
                student.enrolled = Clock::today();
                student.remarks = tag;
                QString refusal = Registration::duplicateNumber();
                // Another desk may take the number proposed: propose again.
                for (int attempt = 0; attempt < kDesks && !refusal.isEmpty(); ++attempt) {
                    student.number = Registration::proposeNumber(4).number;
                    refusal = Registration::add(student, {soldPiano(tag)}, kPiano.fee, Money(), kPiano.fee, tag,
                                                operatorName);
                }
                if (refusal.isEmpty()) {
                    log.numbers.insert(tag, student.number);
                } else {
                    log.refused << tag; // refused every time: nothing of it may be there
                }
                break;
            }
            }
        } catch (const DbError& e) {
            ++log.busy;
            if (!log.words.contains(e.text()))
                log.words << e.text();
            if (tagged)
                log.refused << tag;
            // The operator reads the message before trying again.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// How often each tag appears in a column.
QHash<QString, int> tagsIn(const QString& table, const QString& column)
{
    QHash<QString, int> tags;
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(u"select [%1] from [%2] where [%1] like 'd%'"_s.arg(column, table));
    for (q.first(); !q.eof(); q.next())
        ++tags[q.asString(column)];
    q.close();
    return tags;
}

} // namespace

namespace {
class Hammer : public ::testing::TestWithParam<harness::EngineKind> {};
} // namespace

TEST_P(Hammer, EightDesksAtOnceLoseNothingAndLeaveNothingHalfDone)
{
    KELV_NEED_ENGINE(GetParam());
    harness::NewSchool school(GetParam());
    Desk office(school.database());
    Database& db = office.db();
    school::addCourse(db, kPiano);
    school::addCourse(db, kCalligraphy);
    std::vector<std::array<qint64, 2>> enrolments;
    for (int s = 0; s < kStudents; ++s) {
        school::addStudent(db, {studentNo(s), studentName(s)});
        enrolments.push_back({school::enrol(db, studentNo(s), studentName(s), kPiano, kFirstSessions),
                              school::enrol(db, studentNo(s), studentName(s), kCalligraphy, 0)});
        school::addPayment(db, studentNo(s), studentName(s), Money::fromYuan(1500), Money(), Money::fromYuan(1000));
    }
    const qint64 paymentsBefore = school::rowCount(db, u"学员交费记录"_s);

    std::vector<DeskLog> logs(kDesks);
    harness::atOnce(school.database(), kDesks, [&](Desk& desk, int i) {
        if (i % 2 == 1)
            desk.db().setBusyTimeout(1);
        work(i, enrolments, logs[size_t(i)]);
    });

    DeskLog all;
    for (const DeskLog& l : logs) {
        all.sold << l.sold;
        all.repaid << l.repaid;
        all.refused << l.refused;
        for (const QString& w : l.words)
            if (!all.words.contains(w))
                all.words << w;
        all.checkins += l.checkins;
        all.turnedAway += l.turnedAway;
        all.busy += l.busy;
        all.numbers.insert(l.numbers);
    }
    const qint64 saved = all.sold.size() + all.repaid.size() + all.numbers.size();
    RecordProperty("saved", int(saved));
    RecordProperty("refusedByTheEngine", all.busy);
    RecordProperty("checkins", int(all.checkins));
    RecordProperty("turnedAway", all.turnedAway);
    ASSERT_GT(saved + all.checkins, 0);
    // The engine's refusals reached the desks as words.
    for (const QString& w : std::as_const(all.words))
        EXPECT_TRUE(harness::refusedForAnotherDesk(w)) << w.toStdString();

    office.act([&] {
        // Every write saved is there once; nothing of one refused, and
        // nothing no desk was told of.
        const QHash<QString, int> paid = tagsIn(u"学员交费记录"_s, u"备注"_s);
        const QHash<QString, int> courses = tagsIn(u"学员课程"_s, u"备注"_s);
        const QHash<QString, int> students = tagsIn(u"学员基本信息"_s, u"备注信息"_s);
        struct Kind {
            QStringList tags;
            int courses, students; // rows each leaves besides its payment
        };
        const Kind kinds[] = {{all.sold, 1, 0}, {all.repaid, 0, 0}, {all.numbers.keys(), 1, 1}};
        for (const Kind& k : kinds)
            for (const QString& tag : k.tags) {
                SCOPED_TRACE(tag.toStdString());
                EXPECT_EQ(paid.value(tag), 1);
                EXPECT_EQ(courses.value(tag), k.courses);
                EXPECT_EQ(students.value(tag), k.students);
            }
        for (auto it = all.numbers.cbegin(); it != all.numbers.cend(); ++it)
            EXPECT_EQ(school::count(db, u"select count(*) from [学员基本信息] where [学员编号]=:no and [备注信息]=:t"_s,
                                    {{u"no"_s, it.value()}, {u"t"_s, it.key()}}),
                      1)
                << it.key();
        for (const QString& tag : std::as_const(all.refused)) {
            SCOPED_TRACE(tag.toStdString());
            EXPECT_FALSE(paid.contains(tag));
            EXPECT_FALSE(courses.contains(tag));
            EXPECT_FALSE(students.contains(tag));
        }
        EXPECT_EQ(school::rowCount(db, u"学员交费记录"_s), paymentsBefore + saved);
        EXPECT_EQ(school::rowCount(db, u"学员基本信息"_s), kStudents + all.numbers.size());
        EXPECT_EQ(school::count(db, u"select count(distinct [学员编号]) from [学员基本信息]"_s),
                  kStudents + all.numbers.size());

        // Every check-in a desk was told of is one attendance row, and each
        // took exactly its session off a counted course's enrolment.
        EXPECT_EQ(school::rowCount(db, u"学员上课登记"_s), all.checkins);
        EXPECT_GE(school::count(db, u"select min([有效次数]) from [学员课程]"_s), 0);
        for (int s = 0; s < kStudents; ++s) {
            SCOPED_TRACE(studentNo(s).toStdString());
            const Params p{{u"xybh"_s, studentNo(s)}};
            const qint64 sold = school::count(
                db, u"select count(*) from [学员课程] where [学员编号]=:xybh and [备注] like 'd%'"_s, p);
            const qint64 left = school::count(
                db, u"select sum([有效次数]) from [学员课程] where [学员编号]=:xybh and [课程编号]='K01'"_s, p);
            EXPECT_EQ(kFirstSessions + sold * kSoldSessions - left,
                      school::count(db,
                                    u"select count(*) from [学员上课登记] where [学员编号]=:xybh and [课程编号]='K01'"_s,
                                    p));
            EXPECT_EQ(school::remaining(db, enrolments[size_t(s)][1]), 0);
        }

        // Every record keeps its debt; the panel's figures are the sums of
        // the student's records, read one by one.
        EXPECT_EQ(school::count(db, u"select count(*) from [学员交费记录] "
                                    "where [欠费金额]<>[应付金额]-[优惠金额]-[实收金额]"_s),
                  0);
        QMap<QString, Payments::Figures> sums;
        Dataset& q = kelvraDMForm->ADOQ_change;
        q.openSql(u"select [学员编号],[应付金额],[优惠金额],[实收金额],[欠费金额] from [学员交费记录]"_s);
        for (q.first(); !q.eof(); q.next()) {
            Payments::Figures& f = sums[q.asString(u"学员编号"_s)];
            f.due = f.due + q.asMoney(u"应付金额"_s) - q.asMoney(u"优惠金额"_s);
            f.received = f.received + q.asMoney(u"实收金额"_s);
            f.debt = f.debt + q.asMoney(u"欠费金额"_s);
        }
        q.close();
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const Payments::Figures panel = Payments::figures(it.key());
            EXPECT_EQ(panel.due, it->due);
            EXPECT_EQ(panel.received, it->received);
            EXPECT_EQ(panel.debt, it->debt);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Both, Hammer, testing::ValuesIn(harness::engines()),
                         [](const auto& info) { return harness::engineName(info.param); });
