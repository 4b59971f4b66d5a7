// The front desk's card check-in and the class check-in dialog on the large
// demo school (benchschool.h). Each run works on a copy of the kept school,
// so it stays as built. Aims: the database part of a card within 1.5 times
// its statements run bare, the whole card with the screen below 20 ms.
//
// BM_CardCheckin        a card typed with Enter into the front desk, two
//                       courses ticked, the screen shown and repainted
// BM_CardDatabaseVsBare the same card through the check-in functions only,
//                       and the statements they run bare (barefloor.h) on a
//                       second copy of the school,
//                       card by card in turn; medians and their ratios
// BM_DeskOpen/DeskSave  the class check-in dialog from the student panel
#include "barefloor.h"
#include "benchschool.h"

#include "app/application.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/startup.h"
#include "rules/attendance/checkins.h"
#include "screens/attendance/mjgl.h"
#include "screens/attendance/xyskdj.h"
#include "data/kelvradm.h"
#include "data/schema.h"
#include "rules/fees/payments.h"
#include "core/clock.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "rules/students/studentrules.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// The kept school's today.
const QDate kToday(2025, 6, 30);

// Two courses held "today": piano counts sessions, spoken English (open
// within dates) does not. Few demo students take both, so the students of
// piano are enrolled in English as well on the benchmark's copy.
struct Pair {
    Checkins::TodayCourse counted{QStringLiteral("K01"), QStringLiteral("钢琴")};
    Checkins::TodayCourse other{QStringLiteral("K04"), QStringLiteral("英语口语")};
};

struct System {
    QTemporaryDir dir;
    Pair pair;
    std::vector<QString> cards; // students who may attend both courses today
    std::vector<QString> desk;  // students with an enrolment in the unlimited course
    qint64 checkins = 0;

    System()
    {
        const QString kept = BenchSchool::path();
        InstallSettings s;
        s.exeDir = dir.path();
        s.dataDir = QDir(dir.path()).filePath(QStringLiteral("data"));
        s.key = BenchSchool::key();
        s.initialPassword = QStringLiteral("0472");
        s.iniPath = QDir(dir.path()).filePath(QStringLiteral("kelv.INI"));
        QDir().mkpath(s.dataDir);
        if (!QFile::copy(kept, s.databasePath()))
            throw DbError(QStringLiteral("cannot copy %1").arg(kept));
        Messages::setHandler([](const Message&) { return QMessageBox::Ok; });
        Modal::setHandler([](QDialog* d) { return d->result(); });
        if (!Startup::start(s))
            throw DbError(QStringLiteral("cannot start on %1").arg(s.databasePath()));
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        LoginForm->OperatorName = Schema::superuserName();
        Database& db = kelvraDMForm->mainADOC;
        checkins = db.scalar(QStringLiteral("select count(*) from [学员上课登记]")).toLongLong();

        db.exec(QStringLiteral(
                    "insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],[课时],"
                    "[开课时间],[结束时间],[有效次数],[备注]) "
                    "select e.[学员编号],e.[学员姓名],c.[课程编号],c.[课程名称],e.[报名时间],c.[学费],c.[课时],"
                    "c.[开课时间],c.[结束时间],c.[有效次数],c.[其它说明] from [学员课程] e, [课程设置] c "
                    "where e.[课程编号]=:a and c.[课程编号]=:b and e.[学员编号] not in "
                    "(select [学员编号] from [学员课程] where [课程编号]=:b)"),
                {{QStringLiteral("a"), pair.counted.number}, {QStringLiteral("b"), pair.other.number}});
        Dataset& q = kelvraDMForm->ADOQ_change;
        q.openSql(QStringLiteral("select distinct [学员编号] from [学员课程] where [课程编号]=:k1 "
                                 "and [学员编号] in (select [学员编号] from [学员课程] where [课程编号]=:k2) "
                                 "and [学员编号] in (select [学员编号] from [学员基本信息] where [学员状态]='正常') "
                                 "order by [学员编号]"),
                  {{QStringLiteral("k1"), pair.counted.number}, {QStringLiteral("k2"), pair.other.number}});
        QStringList enrolled;
        for (q.first(); !q.eof(); q.next())
            enrolled << q.asString(QStringLiteral("学员编号"));
        // The leave test reads through the same general query.
        for (const QString& n : std::as_const(enrolled))
            if (!CheckinRules::leaveToday(n, kToday))
                cards.push_back(n);
        q.openSql(QStringLiteral("select distinct [学员编号] from [学员课程] where [课程编号]=:k order by [学员编号]"),
                  {{QStringLiteral("k"), pair.other.number}});
        for (q.first(); !q.eof(); q.next())
            desk.push_back(q.asString(QStringLiteral("学员编号")));
        q.close();
        std::fprintf(stderr, "courses %s and %s: %zu students for the cards, %zu for the desk\n",
                     qPrintable(pair.counted.name), qPrintable(pair.other.name), cards.size(), desk.size());
        if (cards.empty() || desk.empty())
            throw DbError(QStringLiteral("the demo school has no student for the benchmark"));

        // Enough sessions left for every card the benchmarks type.
        db.exec(QStringLiteral("update [学员课程] set [有效次数]=100000 where [课程编号]=:a or [课程编号]=:b"),
                {{QStringLiteral("a"), pair.counted.number}, {QStringLiteral("b"), pair.other.number}});
        db.exec(QStringLiteral("update [课程设置] set [选中课程]=([课程编号]=:a or [课程编号]=:b)"),
                {{QStringLiteral("a"), pair.counted.number}, {QStringLiteral("b"), pair.other.number}});
        db.exec(QStringLiteral("update [其它设置] set [保存课程]=1"));
    }
    ~System()
    {
        Modal::setHandler({});
        Messages::setHandler({});
        Clock::setFixed({});
        Startup::shutdown();
    }
};

System& sys()
{
    static System s;
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds advance with every card, as they do at a real door.
void tickClock(int i) { Clock::setFixed(QDateTime(kToday, QTime(10, 0)).addSecs(i)); }

void BM_CardCheckin(benchmark::State& state)
{
    System& s = sys();
    TmjglForm* f = mjglForm;
    f->prepare();
    f->show();
    QApplication::processEvents();
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        tickClock(i);
        const QString card = s.cards[size_t(i++) % s.cards.size()];
        f->Edit1->setText(card);
        QElapsedTimer t;
        t.start();
        f->Edit1KeyPress();
        QApplication::processEvents(); // the repaint
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    f->reject();
    f->hide();
    state.counters["median_ms"] = median(ms);
    state.counters["checkins"] = benchmark::Counter(double(s.checkins));
}

// What the card runs against the file, without the screen.
void cardDatabase(const QString& card, const QList<Checkins::TodayCourse>& ticked)
{
    Dataset& history = kelvraDMForm->ADODS_mjskdj;
    kelvraDMForm->mainADOC.transaction([&] {
        history.emptyWorkTable();
        Dataset& student = kelvraDMForm->ADOQ_xybhxx;
        student.reopen({{QStringLiteral("xybh"), card}});
        const auto r = Checkins::atFrontDoor(card, student.asString(QStringLiteral("学员姓名")), ticked, kToday);
        if (r.written != 2)
            throw DbError(QStringLiteral("card %1: %2 rows").arg(card).arg(r.written));
        benchmark::DoNotOptimize(Payments::figures(card));
        benchmark::DoNotOptimize(StudentRules::attendanceCount(card));
        StudentRules::fillCheckinHistory(history, card);
    });
}

QList<Checkins::TodayCourse> ticked() { return {sys().pair.counted, sys().pair.other}; }

// The same statements, prepared once and stepped through the engine's C
// interface (barefloor.h) on a second copy of the school.
class Bare {
public:
    explicit Bare(BareFloor& floor)
        : m_floor(floor)
    {
    }

    // Steps a select to its end, touching every column; the first row's
    // first column.
    qint64 rows(const char* sql, const std::vector<QByteArray>& values)
    {
        m_floor.rows(sql, values);
        return m_floor.firstValue();
    }
    void exec(const char* sql, const std::vector<QByteArray>& values = {}) { m_floor.run(sql, values); }

    void history(const QByteArray& card)
    {
        exec("delete from [临时门禁登记]");
        exec("insert into [临时门禁登记] ([序号],[课程名称],[登记时间]) select 0,[课程名称],[登记时间] "
             "from [学员上课登记] where [学员编号]=?1 order by [登记时间] DESC",
             {card});
        exec("update [临时门禁登记] set [序号]=rowid-(select min(rowid) from [临时门禁登记])+1");
        rows("select * from [临时门禁登记]", {});
    }

private:
    BareFloor& m_floor;
};

void cardBare(Bare& b, const QString& number)
{
    const QByteArray card = number.toUtf8();
    b.exec("BEGIN IMMEDIATE");
    b.exec("delete from [临时门禁登记]");
    b.rows("select * from [学员基本信息] where [学员编号]=?1", {card});
    b.rows("select [开始日期],[结束日期] from [学员请假] where [学员编号]=?1", {card});
    qint64 key = 0;
    for (const auto& c : ticked()) {
        const QByteArray course = c.number.toUtf8();
        const qint64 k = b.rows("select * from [学员课程] where [学员编号]=?1 and [课程编号]=?2 order by [有效次数] DESC",
                                {card, course});
        if (c.number == sys().pair.counted.number)
            key = k;
        b.rows("select [课程状态],[有效次数],[开课时间],[结束时间] from [课程设置] where [课程编号]=?1", {course});
    }
    const QByteArray now = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    for (const auto& c : ticked()) {
        b.exec("insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) values(?1,'x',?2,?3,?4)",
               {card, now, c.number.toUtf8(), c.name.toUtf8()});
        if (c.number == sys().pair.counted.number)
            b.exec("update [学员课程] set [有效次数]=[有效次数]-1 where [编号]=?1", {QByteArray::number(key)});
    }
    b.rows("select sum([应付金额]-[优惠金额]),sum([实收金额]),sum([欠费金额]) from [学员交费记录] where [学员编号]=?1",
           {card});
    b.rows("select count([课程编号]) from [学员上课登记] where [学员编号]=?1", {card});
    b.history(card);
    b.exec("COMMIT");
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The card through the check-in functions and the same statements bare,
// taking turns card by card so both meet the same disk; wall and CPU medians.
void BM_CardDatabaseVsBare(benchmark::State& state)
{
    System& s = sys();
    Dataset& history = kelvraDMForm->ADODS_mjskdj;
    history.close();
    history.open();
    // Without the screen: its grid over the history is let go.
    mjglForm->DBGrid2->setSource(nullptr);
    const auto floor = BareFloor::onCopy(QStringLiteral("checkin-floor"));
    Bare bare(*floor);
    const auto courses = ticked();
    std::vector<double> dbWall, dbCpu, bareWall, bareCpu;
    int i = 0;
    for (auto _ : state) {
        for (const bool viaFunctions : {i % 2 == 0, i % 2 != 0}) {
            tickClock(i);
            const QString card = s.cards[size_t(i++) % s.cards.size()];
            QElapsedTimer t;
            t.start();
            const double c0 = threadCpuMs();
            if (viaFunctions)
                cardDatabase(card, courses);
            else
                cardBare(bare, card);
            (viaFunctions ? dbCpu : bareCpu).push_back(threadCpuMs() - c0);
            (viaFunctions ? dbWall : bareWall).push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    history.close();
    mjglForm->DBGrid2->setSource(&history);
    state.counters["db_wall_ms"] = median(dbWall);
    state.counters["bare_wall_ms"] = median(bareWall);
    state.counters["wall_ratio"] = median(dbWall) / median(bareWall);
    state.counters["db_cpu_ms"] = median(dbCpu);
    state.counters["bare_cpu_ms"] = median(bareCpu);
    state.counters["cpu_ratio"] = median(dbCpu) / median(bareCpu);
}

// The class check-in dialog from the student panel: 上课登记 pressed (the
// dialog prepared and shown), then 登记 (written, the panel refreshed).
void BM_DeskOpen(benchmark::State& state)
{
    System& s = sys();
    mainForm->Edit1->setText(s.desk.front());
    mainForm->Edit1KeyPress();
    for (auto _ : state)
        mainForm->BitBtn6Click();
}

void BM_DeskSave(benchmark::State& state)
{
    System& s = sys();
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tickClock(i);
        mainForm->Edit1->setText(s.desk[size_t(i++) % s.desk.size()]);
        mainForm->Edit1KeyPress();
        Dataset& courses = kelvraDMForm->ADOQ_xykcW;
        for (courses.first(); !courses.eof() && courses.asString(QStringLiteral("课程编号")) != s.pair.other.number;)
            courses.next();
        xyskdjForm->prepare(1, courses, mainForm->currentStudent(), mainForm->Label14->text());
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        xyskdjForm->BitBtn1Click();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["median_ms"] = median(ms);
}

BENCHMARK(BM_CardCheckin)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_CardDatabaseVsBare)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_DeskOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeskSave)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KelvApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    sys(); // build or open before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
