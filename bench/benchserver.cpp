// The desk on a PostgreSQL server over its Unix socket: a throw-away server
// (tests/support/testserver.sh) in the build folder, the kept school copied
// into it by the migration, then the lookup (the panel's Enter), the card at
// the front door and the payment dialog's opening, each beside the same
// statements through libpq, prepared once, in the same run. Then 1, 2, 4 and
// 8 desks, each on a thread with its own data module and connection, taking
// cards at once for KELV_BENCH_SECONDS (default 10): cards per second and
// the 99th percentile of one card. The server is stopped and removed at the
// end. Run by hand: build/bench_server [benchmark options].
#include "benchschool.h"
#include "ratioreport.h"

#include "app/application.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/startup.h"
#include "core/clock.h"
#include "data/dataset.h"
#include "data/kelvradm.h"
#include "data/schema.h"
#include "migrate/migrate.h"
#include "rules/admin/preferences.h"
#include "rules/admin/settings.h"
#include "rules/attendance/checkinrules.h"
#include "rules/attendance/checkins.h"
#include "rules/fees/payments.h"
#include "rules/students/studentrules.h"
#include "screens/fees/xyjfs.h"
#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The rules get this date as an argument and main fixes the clock to 10:00 on it. The check-in
// time written out in cardBare is the same moment, so all three have to change together.
const QDate kToday(2025, 6, 30);
// The one course the card step offers at the door. prepareCards tops up the enrolments with this
// number and picks its students from them, so changing it changes who is measured.
const Checkins::TodayCourse kCourse{QStringLiteral("K01"), QStringLiteral("钢琴")};

// The throw-away server, stopped and removed when it goes.
class TestServer {
public:
    explicit TestServer(const QString& dir)
        : m_dir(dir)
    {
        if (script({QStringLiteral("start"), m_dir}) != 0)
            throw std::runtime_error("the test server did not start");
    }
    // main holds the server inside its try block, so this also runs when a later step throws.
    ~TestServer() { script({QStringLiteral("stop"), m_dir}); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // libpq takes a host that begins with a slash as the folder of a Unix socket, not as a name to
    // look up. The value is not quoted, so the folder has to be an absolute path without spaces.
    QString conninfo() const { return QStringLiteral("host=%1 dbname=kelv user=kelv").arg(m_dir); }

private:
    static int script(const QStringList& args)
    {
        // execute waits for the script and returns its exit code, or a negative number if bash
        // could not be started or crashed. Comparing with 0 therefore covers all of these.
        return QProcess::execute(QStringLiteral("bash"),
                                 QStringList{QStringLiteral(KELV_SOURCE_DIR "/tests/support/testserver.sh")} + args);
    }
    QString m_dir;
};

// The same statements through libpq: each prepared once by its text, values
// bound in order as text, every value of every row read.
class PgBare {
public:
    explicit PgBare(const QString& conninfo)
        : m_conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
        // A failed connection still yields a connection object that carries the error text, so the
        // status has to be asked for and not just the pointer.
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
        // The work tables are each connection's own, as the program has them.
        for (const char* t : {"临时上课登记", "临时门禁登记", "选择课程"})
            run(("create temp table \"" + std::string(t) + "\" as select * from \"" + t + "\" with no data").c_str());
    }
    ~PgBare() { PQfinish(m_conn); }
    PgBare(const PgBare&) = delete;
    PgBare& operator=(const PgBare&) = delete;

    // The rows of a select.
    int rows(const char* sql, const std::vector<QByteArray>& values = {})
    {
        // Each value is touched and added to m_sink, so the floor pays for reading its result as
        // well as for the query. A null value reads as an empty string of length 0, so looking at
        // its first byte is valid.
        PGresult* r = execute(sql, values);
        const int n = PQntuples(r), columns = PQnfields(r);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < columns; ++c)
                m_sink += PQgetlength(r, i, c) + (PQgetvalue(r, i, c)[0] != 0 ? 1 : 0);
        // Copied before PQclear frees the result. A select without rows resets it, so a value from
        // an earlier select cannot be taken for this one's.
        m_first = n > 0 && columns > 0 ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
        PQclear(r);
        return n;
    }
    void run(const char* sql, const std::vector<QByteArray>& values = {}) { PQclear(execute(sql, values)); }
    // The first value of the last select's first row.
    const QByteArray& first() const { return m_first; }

private:
    PGresult* execute(const char* sql, const std::vector<QByteArray>& values)
    {
        // Looked up by the text itself, so the strings bareHistory puts together anew on each call
        // still find their prepared statement. Only the first use of a text costs the extra trip
        // to the server.
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            // Entries are not removed, so the size before the insertion is a fresh number: the
            // first text becomes b0, the next b1.
            const std::string name = "b" + std::to_string(m_prepared.size());
            // No parameter types are given, so the server infers them from the statement, and the
            // values can all be sent as text.
            PGresult* p = PQprepare(m_conn, name.c_str(), sql, int(values.size()), nullptr);
            check(p, sql);
            PQclear(p);
            it = m_prepared.emplace(sql, name).first;
        }
        // The pointers lead into values, which outlives the call below. A null QByteArray is sent
        // as SQL null, an empty one as an empty string.
        std::vector<const char*> v;
        for (const QByteArray& b : values)
            v.push_back(b.isNull() ? nullptr : b.constData());
        PGresult* r = PQexecPrepared(m_conn, it->second.c_str(), int(v.size()), v.data(), nullptr, nullptr, 0);
        check(r, sql);
        return r;
    }
    void check(PGresult* r, const char* sql)
    {
        // A statement that returns no rows set ends with PGRES_COMMAND_OK, a select with
        // PGRES_TUPLES_OK even when it finds nothing. Anything else frees the result here and
        // throws, so callers clear only results that succeeded.
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            const std::string e = std::string(sql) + ": " + PQerrorMessage(m_conn);
            PQclear(r);
            throw std::runtime_error(e);
        }
    }

    PGconn* m_conn;
    std::map<std::string, std::string> m_prepared;
    QByteArray m_first;
    qint64 m_sink = 0;
};

// Points at the connection main holds. The registered steps read it when they run, not when they
// are registered, and the desks of atOnce do not use it.
PgBare* bare = nullptr;
// Filled once by prepareCards and only read afterwards, which lets the desk threads share it
// without a lock.
std::vector<QString> cards; // students of the course, not on leave today

// The history work table rebuilt, numbered newest first, and read.
void bareHistory(PgBare& b, const char* table, const QByteArray& n)
{
    const std::string t = std::string("\"") + table + "\"";
    // Runs inside the caller's transaction. The name means the connection's own temporary table,
    // which PostgreSQL finds before the permanent one. Three check-ins on the 1st, 2nd and 3rd of
    // a month are numbered 3, 2 and 1.
    b.run(("delete from " + t).c_str());
    b.run(("insert into " + t
           + " (\"序号\",\"课程名称\",\"登记时间\") select row_number() over (order by \"登记时间\" "
             "desc),\"课程名称\",\"登记时间\" from \"学员上课登记\" where \"学员编号\"=$1")
              .c_str(),
          {n});
    b.rows(("select * from " + t).c_str());
}

void bareLookup(PgBare& b, const QString& number)
{
    const QByteArray n = number.toUtf8();
    b.rows("select * from \"学员基本信息\" where \"学员编号\"=$1", {n});
    b.rows("select sum(\"应付金额\"-\"优惠金额\"),sum(\"实收金额\"),sum(\"欠费金额\") from \"学员交费记录\" where "
           "\"学员编号\"=$1",
           {n});
    b.rows("select \"课程编号\",\"课程名称\",\"课时\",\"开课时间\",\"结束时间\",\"有效次数\" as \"次数\",\"备注\",\"编号\" "
           "from \"学员课程\" where \"学员编号\"=$1 order by \"课程编号\"",
           {n});
    // Puts the emptying and the refilling under one commit; without it each statement would be a
    // transaction of its own.
    b.run("begin");
    bareHistory(b, "临时上课登记", n);
    b.run("commit");
    b.rows("select \"交费日期\",\"应付金额\",\"优惠金额\",\"实收金额\",\"欠费金额\",\"操作员\",\"备注\" from "
           "\"学员交费记录\" where \"学员编号\"=$1 order by \"交费日期\" desc",
           {n});
    b.rows("select \"编号\",\"提醒类型\",\"提醒时间\",\"提醒内容\" from \"事件提醒\" where \"学员编号\"=$1", {n});
    b.rows("select \"编号\",\"请假日期\",\"开始日期\",\"结束日期\",\"备注\" from \"学员请假\" where \"学员编号\"=$1 "
           "order by \"请假日期\" desc",
           {n});
    b.rows("select * from \"学员学习情况\" where \"学员编号\"=$1", {n});
}

// What a card runs on the data module the rules reach (this thread's).
void cardDatabase(const QString& card)
{
    Dataset& history = kelvraDMForm->ADODS_mjskdj;
    // A desk's module is new, so its list is opened on the first card, ahead of the transaction.
    if (!history.isOpen())
        history.open();
    kelvraDMForm->mainADOC.transaction([&] {
        history.emptyWorkTable();
        Dataset& student = kelvraDMForm->ADOQ_xybhxx;
        student.reopen({{QStringLiteral("xybh"), card}});
        const auto r = Checkins::atFrontDoor(card, student.asString(QStringLiteral("学员姓名")), {kCourse}, kToday);
        // One course is offered, so a card that counts writes exactly one row. Any other number is
        // raised as an error, because a refused card does less work and would make the step look
        // faster than it is.
        if (r.written != 1)
            throw DbError(QStringLiteral("card %1: %2 rows").arg(card).arg(r.written));
        // The figures are not used here; this keeps the compiler from dropping them.
        benchmark::DoNotOptimize(Payments::figures(card));
        benchmark::DoNotOptimize(StudentRules::attendanceCount(card));
        StudentRules::fillCheckinHistory(history, card);
    });
}

void cardBare(PgBare& b, const QString& number)
{
    const QByteArray card = number.toUtf8(), course = kCourse.number.toUtf8();
    b.run("begin");
    b.run("delete from \"临时门禁登记\"");
    b.rows("select * from \"学员基本信息\" where \"学员编号\"=$1", {card});
    b.rows("select \"开始日期\",\"结束日期\" from \"学员请假\" where \"学员编号\"=$1", {card});
    b.rows("select * from \"学员课程\" where \"学员编号\"=$1 and \"课程编号\"=$2 order by \"有效次数\" desc",
           {card, course});
    // Has to be read before the next rows() call replaces it. It is the first column of the first
    // row, the enrolment with the most sessions left, and the update below uses it as 编号, so the
    // select relies on that column coming first.
    const QByteArray key = b.first();
    b.rows("select \"课程状态\",\"有效次数\",\"开课时间\",\"结束时间\" from \"课程设置\" where \"课程编号\"=$1",
           {course});
    b.run("insert into \"学员上课登记\" (\"学员编号\",\"学员姓名\",\"登记时间\",\"课程编号\",\"课程名称\") "
          "values($1,'x',$2,$3,$4)",
          {card, "2025-06-30 10:00:00", course, kCourse.name.toUtf8()});
    // One card uses one session: an enrolment set to 1000000 by prepareCards stands at 999999
    // after its first card.
    b.run("update \"学员课程\" set \"有效次数\"=\"有效次数\"-1 where \"编号\"=$1", {key});
    b.rows("select sum(\"应付金额\"-\"优惠金额\"),sum(\"实收金额\"),sum(\"欠费金额\") from \"学员交费记录\" where "
           "\"学员编号\"=$1",
           {card});
    b.rows("select count(\"课程编号\") from \"学员上课登记\" where \"学员编号\"=$1", {card});
    bareHistory(b, "临时门禁登记", card);
    b.run("commit");
}

void bareDialog(PgBare& b)
{
    b.run("begin");
    b.run("delete from \"选择课程\"");
    b.run("insert into \"选择课程\" (\"选择课程\",\"课程编号\",\"课程名称\",\"开课时间\",\"结束时间\",\"学费\",\"次数\","
          "\"课时\",\"其它说明\") select false,\"课程编号\",\"课程名称\",\"开课时间\",\"结束时间\",\"学费\",\"有效次数\","
          "\"课时\",\"其它说明\" from \"课程设置\" where \"课程状态\"=$1 order by \"课程编号\"",
          {"正常"});
    b.run("commit");
    b.rows("select * from \"选择课程\"");
    b.rows("select \"交费日期\" as \"交费时间\",\"应付金额\",\"优惠金额\",\"实收金额\" as \"实付金额\",\"操作员\",\"备注\" "
           "from \"学员交费记录\" where \"学员编号\"=$1 order by \"交费日期\" desc",
           {sentinelStudent().toUtf8()});
}

// A step that fails is reported as failed, and the others still run.
template <class Fn>
void eachStudent(benchmark::State& state, const std::vector<QString>& numbers, Fn fn)
{
    // The passes go round the list: with three numbers they take 0, 1, 2, 0 and so on. The list
    // must not be empty, as the remainder would divide by zero; a step that needs no student
    // passes one empty string.
    size_t i = 0;
    try {
        for (auto _ : state)
            fn(numbers[i++ % numbers.size()]);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void registerAll(RatioReporter& report)
{
    // Registers both sides of a step under one name with the endings /app and /floor, in the same
    // unit, so that the report can set them side by side.
    const auto pair = [&](const std::string& step, auto app, auto floor) {
        report.addStep(step, std::string(), "<= 1.5x, < 20 ms");
        benchmark::RegisterBenchmark((step + "/app").c_str(), app)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((step + "/floor").c_str(), floor)->Unit(benchmark::kMillisecond);
    };
    pair(
        "enter",
        [](benchmark::State& s) {
            eachStudent(s, BenchSchool::lookups(), [](const QString& n) {
                mainForm->Edit1->setText(n);
                mainForm->Edit1KeyPress();
            });
        },
        [](benchmark::State& s) {
            eachStudent(s, BenchSchool::lookups(), [](const QString& n) { bareLookup(*bare, n); });
        });
    pair(
        "card", [](benchmark::State& s) { eachStudent(s, cards, cardDatabase); },
        [](benchmark::State& s) { eachStudent(s, cards, [](const QString& n) { cardBare(*bare, n); }); });
    pair(
        "payment-dialog",
        [](benchmark::State& s) {
            eachStudent(s, {QString()}, [](const QString&) { xyjfsForm->prepareFromRecords(); });
            // Stands after the loop, so it is pressed once and is not part of the measured time.
            xyjfsForm->BitBtn2Click();
        },
        [](benchmark::State& s) { eachStudent(s, {QString()}, [](const QString&) { bareDialog(*bare); }); });
}

bool startProgram(const QString& dir, const QString& conninfo)
{
    InstallSettings s;
    s.exeDir = dir;
    s.dataDir = QDir(dir).filePath(QStringLiteral("data"));
    s.key = BenchSchool::key();
    s.initialPassword = BenchSchool::password();
    s.iniPath = QDir(dir).filePath(QStringLiteral("kelv.INI"));
    s.server = conninfo;
    // Set before the start and the login, since nobody is there to answer a box: a message goes to
    // stderr and is answered with Ok, and a dialog returns 0 at once.
    Messages::setHandler([](const Message& msg) {
        std::fprintf(stderr, "message: %s\n", qPrintable(msg.text));
        return QMessageBox::Ok;
    });
    Modal::setHandler([](QDialog*) { return 0; });
    if (!Startup::start(s))
        return false;
    // Goes through the login form as an operator would. Whether it worked is read from the main
    // window having become visible.
    LoginForm->Edit1->setText(BenchSchool::password());
    LoginForm->BitBtn1Click();
    return mainForm->isVisible();
}

// The cards' students with sessions enough, and no double-swipe wait: every
// card the run types is written.
void prepareCards()
{
    Database& db = kelvraDMForm->mainADOC;
    // The clock stands still during the run, so a wait measured by it would not run out between
    // two cards of the same student.
    Preferences::save(db, {{Preferences::kDoubleSwipeSeconds, 0}});
    // Each card takes a session away, and the students come round again and again, so the stock
    // has to outlast the timed steps and all the desk runs.
    db.exec(QStringLiteral("update [学员课程] set [有效次数]=1000000 where [课程编号]=:k"),
            {{QStringLiteral("k"), kCourse.number}});
    Dataset& q = kelvraDMForm->ADOQ_change;
    // A student enrolled twice in the course is listed once. The order matters too: the shuffle
    // below starts from the same sequence on every run over the same school.
    q.openSql(QStringLiteral("select distinct [学员编号] from [学员课程] where [课程编号]=:k and [学员编号] in "
                             "(select [学员编号] from [学员基本信息] where [学员状态]='正常') order by [学员编号]"),
              {{QStringLiteral("k"), kCourse.number}});
    for (q.first(); !q.eof(); q.next())
        if (const QString n = q.asString(QStringLiteral("学员编号")); !CheckinRules::leaveToday(n, kToday))
            cards.push_back(n);
    q.close();
    // The fixed seed gives the same order each run, so runs can be compared.
    std::shuffle(cards.begin(), cards.end(), std::mt19937(7));
    // eachStudent and atOnce both take a remainder by the size of this list.
    if (cards.empty())
        throw DbError(QStringLiteral("no student takes %1").arg(kCourse.name));
}

struct DeskFigures {
    int desks = 0;
    qint64 cards = 0;
    qint64 clashes = 0; // cards typed again
    double seconds = 0;
    double p99 = 0, median = 0;
};

// desks desks take cards at once, each its own data module on the server
// and its own share of the students.
DeskFigures atOnce(const QString& conninfo, int desks, double seconds)
{
    // One list per desk, all made before the first thread starts. Each thread appends only to its
    // own, so no lock is needed.
    std::vector<std::vector<double>> ms(static_cast<size_t>(desks));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, failed{false};
    std::atomic<qint64> clashes{0};
    std::vector<std::thread> threads;
    QElapsedTimer wall;
    for (int d = 0; d < desks; ++d)
        threads.emplace_back([&, d] {
            try {
                TkelvraDMForm module;
                module.mainADOC.openServer(conninfo);
                // cardDatabase and the rules find their connection through this pointer, so it has
                // to be set in the thread that takes the cards.
                kelvraDMForm = &module;
                // Counted only once the connection stands, which keeps connecting out of the
                // measured time.
                ++ready;
                while (!go)
                    std::this_thread::yield();
                QElapsedTimer since;
                since.start();
                // With 4 desks, desk 1 takes the cards 1, 5, 9, 13 and so on. The index wraps at
                // the end of the list: with 10 cards, 13 becomes 3, the card desk 3 began with.
                for (size_t i = size_t(d); since.nsecsElapsed() < qint64(seconds * 1e9); i += size_t(desks)) {
                    QElapsedTimer t;
                    t.start();
                    // A card the server refused for a clash with another desk
                    // is typed again, as the operator does; its time counts.
                    for (;;) {
                        try {
                            cardDatabase(cards[i % cards.size()]);
                            break;
                        } catch (const DbError&) {
                            // Any DbError counts here, the wrong row count from cardDatabase
                            // included. Once the time is up the error is passed on, so one that
                            // does not go away cannot keep the desk trying for ever; the run then
                            // counts as failed.
                            ++clashes;
                            if (since.nsecsElapsed() >= qint64(seconds * 1e9))
                                throw;
                        }
                    }
                    ms[size_t(d)].push_back(double(t.nsecsElapsed()) / 1e6);
                }
                kelvraDMForm = nullptr;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "desk %d: %s\n", d, e.what());
                failed = true;
                // A desk that could not connect must still be counted, or the wait below would not
                // end.
                ++ready;
            }
        });
    while (ready < desks)
        std::this_thread::yield();
    // Started before the desks are let go and read after the last has finished, so the cards still
    // under way when the time runs out are in both the count and the seconds.
    wall.start();
    go = true;
    for (std::thread& t : threads)
        t.join();
    DeskFigures f;
    f.desks = desks;
    f.clashes = clashes;
    f.seconds = double(wall.nsecsElapsed()) / 1e9;
    std::vector<double> all;
    for (const auto& v : ms)
        all.insert(all.end(), v.begin(), v.end());
    if (failed || all.empty())
        throw std::runtime_error("a desk failed");
    std::sort(all.begin(), all.end());
    f.cards = qint64(all.size());
    // An index into the sorted times: with 250 cards 247.5 is cut to 247, the 248th fastest. The
    // median takes index 125, the upper of the two middle values.
    f.p99 = all[std::min(all.size() - 1, size_t(double(all.size()) * 0.99))];
    f.median = all[all.size() / 2];
    return f;
}

void concurrency(const QString& conninfo)
{
    // Text that is not a number turns into 0; then no desk takes a card and atOnce throws.
    const double seconds = qEnvironmentVariableIsSet("KELV_BENCH_SECONDS")
                               ? qEnvironmentVariable("KELV_BENCH_SECONDS").toDouble()
                               : 10.0;
    std::vector<DeskFigures> rows;
    // One desk has to come first, as its row is what the others are compared with. A failed run
    // ends the function without a table, so past this loop all four rows exist.
    for (const int desks : {1, 2, 4, 8}) {
        try {
            rows.push_back(atOnce(conninfo, desks, seconds));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%d desks: %s\n", desks, e.what());
            return;
        }
    }
    const double alone = double(rows.front().cards) / rows.front().seconds;
    std::printf("\n%-6s %12s %10s %10s %10s %10s\n", "desks", "cards/s", "vs alone", "median ms", "p99 ms", "p99 vs 1");
    for (const DeskFigures& f : rows) {
        // If one desk alone manages 200 cards a second and four together 600, the line for four
        // shows 3.00x.
        const double rate = double(f.cards) / f.seconds;
        std::printf("%-6d %12.0f %9.2fx %10.2f %10.2f %9.2fx %8lld\n", f.desks, rate, rate / alone, f.median, f.p99,
                    f.p99 / rows.front().p99, static_cast<long long>(f.clashes));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, because Qt picks its platform there. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KelvApplication app(argc, argv);
    // Takes the benchmark library's own options out of argv; whatever is left over is reported and
    // ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        BenchSchool::path(); // built or checked before the server starts
        // Declared before the folder and the libpq connection, so it is destroyed after them and
        // the server is still up when that connection closes.
        TestServer server(QStringLiteral(KELV_BENCH_SERVER_DIR));
        {
            // The block closes both connections of the copy before the program starts on the
            // server.
            Database file, target;
            BenchSchool::open(file);
            target.openServer(server.conninfo());
            QElapsedTimer t;
            t.start();
            Migrate::copy(file, target);
            std::fprintf(stderr, "school copied into the server in %.1f s\n", double(t.elapsed()) / 1e3);
        }
        QTemporaryDir dir;
        if (!startProgram(dir.path(), server.conninfo())) {
            std::fputs("the program did not start on the server\n", stderr);
            return 1;
        }
        // Fixed before prepareCards and the timed steps, so every check-in falls on kToday
        // whatever the real date is.
        Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        LoginForm->OperatorName = Schema::superuserName();
        prepareCards();
        PgBare floor(server.conninfo());
        bare = &floor;
        // The pages both connections read, read once before any timing.
        for (const QString& n : BenchSchool::lookups()) {
            bareLookup(floor, n);
            mainForm->Edit1->setText(n);
            mainForm->Edit1KeyPress();
        }
        RatioReporter report;
        registerAll(report);
        benchmark::RunSpecifiedBenchmarks(&report);
        benchmark::Shutdown();
        // Comes after the timed steps so that the desks do not load the server while those are
        // measured. The program's own connection stays open meanwhile, but this thread only waits
        // for the desks.
        concurrency(server.conninfo());
        bare = nullptr;
        Startup::shutdown();
        Clock::setFixed({});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
