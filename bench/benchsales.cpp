// The payment dialog and registration on the large demo school
// (benchschool.h), driven through the screens offscreen as an operator
// drives them. Aims: opening the payment dialog with its student picker
// below 150 ms; saving a registration with two courses and its payment below
// 20 ms. Runs on a copy of the kept school, which the registrations grow;
// the floors (barefloor.h) run the same statements bare on a second copy,
// and the table at the end lists both.
#include "barefloor.h"
#include "benchschool.h"
#include "ratioreport.h"

#include "app/application.h"
#include "app/forms.h"
#include "app/login.h"
#include "rules/admin/settings.h"
#include "app/startup.h"
#include "rules/courses/enrolment.h"
#include "data/kelvradm.h"
#include "data/schema.h"
#include "screens/fees/xyjfs.h"
#include "core/clock.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "rules/students/registration.h"
#include "screens/students/xyxxlr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

BareFloor* bare = nullptr;

qint64 statementsRun() { return kelvraDMForm->mainADOC.statementsRun(); }

void countStatements(benchmark::State& state, qint64 before)
{
    state.counters["statements"] = benchmark::Counter(double(statementsRun() - before) / double(state.iterations()));
}

struct System {
    QTemporaryDir dir;
    bool ok = false;

    System()
    {
        const QString data = QDir(dir.path()).filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        if (!QFile::copy(BenchSchool::path(), QDir(data).filePath(QStringLiteral("kelv.qxd"))))
            return;
        InstallSettings s;
        s.exeDir = dir.path();
        s.dataDir = data;
        s.key = BenchSchool::key();
        s.initialPassword = QStringLiteral("0472");
        s.iniPath = QDir(dir.path()).filePath(QStringLiteral("kelv.INI"));
        // Nothing may wait for a person.
        Messages::setHandler([](const Message& m) {
            std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
            return QMessageBox::Ok;
        });
        Modal::setHandler([](QDialog* d) {
            std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(d->windowTitle()));
            return int(QDialog::Rejected);
        });
        ok = Startup::start(s);
        if (ok)
            LoginForm->OperatorName = Schema::superuserName();
    }
    ~System()
    {
        if (ok)
            Startup::shutdown();
    }
};

// 学员交费 from the payment records screen: the pick list refilled from the
// catalogue, then the picker over every active student.
void BM_PaymentDialogWithPicker(benchmark::State& state)
{
    TxyjfsForm* f = xyjfsForm;
    int students = 0;
    const qint64 before = statementsRun();
    for (auto _ : state) {
        f->prepareFromRecords();
        f->SpeedButton1Click();
        students = f->DBGrid3->model()->rowCount();
        state.PauseTiming();
        f->BitBtn4Click();
        f->BitBtn2Click();
        state.ResumeTiming();
    }
    countStatements(state, before);
    state.counters["students"] = benchmark::Counter(double(students));
}

// Its two parts: the dialog prepared (pick list refilled), and the picker.
void BM_PaymentDialogPrepare(benchmark::State& state)
{
    const qint64 before = statementsRun();
    for (auto _ : state)
        xyjfsForm->prepareFromRecords();
    countStatements(state, before);
    xyjfsForm->BitBtn2Click();
}

void BM_PickerOpen(benchmark::State& state)
{
    TxyjfsForm* f = xyjfsForm;
    f->prepareFromRecords();
    const qint64 before = statementsRun();
    for (auto _ : state) {
        f->SpeedButton1Click();
        state.PauseTiming();
        f->BitBtn4Click();
        state.ResumeTiming();
    }
    countStatements(state, before);
    f->BitBtn2Click();
}

// 保存 of a registration from the roster (nothing to refresh on the panel):
// the number check, the student, two enrolments, the receipt lines and the
// payment record in one transaction.
void BM_RegistrationSave(benchmark::State& state)
{
    TxyxxlrForm* f = xyxxlrForm;
    int saved = 0;
    qint64 statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f->prepareAddFromRoster();
        f->Edit2->setText(QStringLiteral("压测学员"));
        for (int row : {0, 1}) {
            kelvraDMForm->ADODS_xzkc.setCurrentRow(row);
            f->DBGrid1CellClick(true);
        }
        const qint64 before = statementsRun();
        state.ResumeTiming();
        f->BitBtn1Click();
        state.PauseTiming();
        statements += statementsRun() - before;
        saved += f->result() == QDialog::Accepted;
        state.ResumeTiming();
    }
    state.counters["saved"] = benchmark::Counter(double(saved));
    state.counters["statements"] = benchmark::Counter(double(statements) / double(state.iterations()));
}

// The picker after a student has changed: its list is read again (an
// unchanged list is kept and reads nothing).
void BM_PickerOpenChanged(benchmark::State& state)
{
    TxyjfsForm* f = xyjfsForm;
    Database& db = kelvraDMForm->mainADOC;
    f->prepareFromRecords();
    qint64 statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.exec(QStringLiteral("update [学员基本信息] set [备注信息]=[备注信息] where [学员编号]="
                               "(select min([学员编号]) from [学员基本信息])"));
        const qint64 before = statementsRun();
        state.ResumeTiming();
        f->SpeedButton1Click();
        state.PauseTiming();
        statements += statementsRun() - before;
        f->BitBtn4Click();
        state.ResumeTiming();
    }
    state.counters["statements"] = benchmark::Counter(double(statements) / double(state.iterations()));
    f->BitBtn2Click();
}

// The same write without the screen: Registration::add.
void BM_RegistrationWrite(benchmark::State& state)
{
    Enrolment::fillPickList();
    for (int row : {0, 1}) {
        kelvraDMForm->ADODS_xzkc.setCurrentRow(row);
        Enrolment::toggleCurrent(kelvraDMForm->ADODS_xzkc);
    }
    const Enrolment::Tally tally = Enrolment::tally(kelvraDMForm->ADODS_xzkc);
    const QList<Enrolment::Course> courses = Enrolment::ticked(kelvraDMForm->ADODS_xzkc);
    qint64 n = 0;
    const qint64 before = statementsRun();
    for (auto _ : state) {
        Registration::Student s;
        s.number = QStringLiteral("B%1").arg(++n, 8, 10, QLatin1Char('0'));
        s.name = QStringLiteral("压测学员");
        s.enrolled = Clock::today();
        if (!Registration::add(s, courses, tally.total, Money(), tally.total, {}, Schema::superuserName()).isEmpty())
            state.SkipWithError("the number was taken");
    }
    countStatements(state, before);
}

// The floors, with the rule functions' values bound in order as text.

// The pick list refilled in one transaction and read, and the payment
// history opened for no student.
int prepareFloor()
{
    bare->run("BEGIN IMMEDIATE");
    bare->run("delete from [选择课程]");
    bare->run("insert into [选择课程] ([选择课程],[课程编号],[课程名称],[开课时间],[结束时间],[学费],[次数],[课时],"
              "[其它说明]) select 0,[课程编号],[课程名称],[开课时间],[结束时间],[学费],[有效次数],[课时],[其它说明] "
              "from [课程设置] where [课程状态]=?1 order by [课程编号]",
              {"正常"});
    bare->run("COMMIT");
    const int courses = bare->rows("select * from [选择课程]");
    bare->rows("select [交费日期] as [交费时间],[应付金额],[优惠金额],[实收金额] as [实付金额],[操作员],[备注] from "
               "[学员交费记录] where [学员编号]=?1 order by [交费日期] DESC",
               {sentinelStudent().toUtf8()});
    return courses;
}

// The picker's list is kept while the students are unchanged: the dialog
// with its picker runs the preparing statements alone.
void BM_PaymentDialogPrepareFloor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(prepareFloor());
}

// The list read again, as after a change.
void BM_PickerOpenChangedFloor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bare->pickerList());
}

// The two courses the program ticks (the first two of the pick list), as
// the enrolment and the receipt line bind them.
struct FloorCourse {
    QByteArray number, name, start, end, fee, sessions, hours, remark;
};

std::vector<FloorCourse> floorCourses()
{
    std::vector<FloorCourse> out;
    bare->each("select [课程编号],[课程名称],[开课时间],[结束时间],[学费],[有效次数],[课时],[其它说明] from [课程设置] "
               "where [课程状态]='正常' order by [课程编号] limit 2",
               {}, [&](sqlite3_stmt* st) {
                   out.push_back({BareFloor::text(st, 0), BareFloor::text(st, 1), BareFloor::text(st, 2),
                                  BareFloor::text(st, 3), BareFloor::text(st, 4), BareFloor::text(st, 5),
                                  BareFloor::text(st, 6), BareFloor::text(st, 7)});
               });
    return out;
}

// Registration::add bare: the settings row taken, the number's check, the
// student, then the sale in its savepoint (the receipt lines emptied, each course enrolled with its
// receipt line, the payment record), all in one transaction.
void registrationFloor(const QByteArray& number, const std::vector<FloorCourse>& courses, const QByteArray& total)
{
    const QByteArray name = QStringLiteral("压测学员").toUtf8();
    const QByteArray now = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    const QByteArray today = Clock::today().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    bare->run("BEGIN IMMEDIATE");
    bare->run("update [其它设置] set [编号位数]=[编号位数]");
    bare->rows("select count(*) from [学员基本信息] where [学员编号]=?1", {number});
    bare->run("insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员生日],[学员性别],"
              "[学员状态],[报名途径],[证件类型],[证件号码],[联系地址],[备注信息],[学员照片]) "
              "values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)",
              {number, name, today, "", "", QByteArray(), "", "正常", "", "", "", "", "", ""});
    bare->run("SAVEPOINT kelv_sp1");
    bare->run("delete from [临时交费课程]");
    for (const FloorCourse& c : courses) {
        bare->run("insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],[课时],"
                  "[开课时间],[结束时间],[有效次数],[备注]) values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
                  {number, name, c.number, c.name, now, c.fee, c.hours, c.start, c.end, c.sessions, c.remark});
        bare->run("insert into [临时交费课程] ([课程名称],[开课时间],[结束时间],[次数],[课时],[金额]) "
                  "values(?1,?2,?3,?4,?5,?6)",
                  {c.name, c.start, c.end, c.sessions, c.hours, c.fee});
    }
    bare->run("insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],"
              "[操作员],[备注]) values(?1,?2,?3,?4,?5,?6,?7,?8,?9)",
              {number, name, now, total, "0", total, "0", Schema::superuserName().toUtf8(), ""});
    bare->run("RELEASE kelv_sp1");
    bare->run("COMMIT");
}

QByteArray feeTotal(const std::vector<FloorCourse>& courses)
{
    qint64 total = 0;
    for (const FloorCourse& c : courses)
        total += c.fee.toLongLong();
    return QByteArray::number(total);
}

void BM_RegistrationSaveFloor(benchmark::State& state)
{
    const std::vector<FloorCourse> courses = floorCourses();
    const QByteArray total = feeTotal(courses);
    qint64 n = 0;
    for (auto _ : state) {
        registrationFloor("S" + QByteArray::number(++n).rightJustified(8, '0'), courses, total);
    }
}

void BM_RegistrationWriteFloor(benchmark::State& state)
{
    const std::vector<FloorCourse> courses = floorCourses();
    const QByteArray total = feeTotal(courses);
    qint64 n = 0;
    for (auto _ : state)
        registrationFloor("B" + QByteArray::number(++n).rightJustified(8, '0'), courses, total);
}

void registerAll(RatioReporter& report)
{
    using Fn = void (*)(benchmark::State&);
    const auto add = [&](const std::string& step, const std::string& aim, Fn app, Fn floor, double minTime) {
        // A step that runs no statement has no floor.
        report.addStep(step, floor ? std::string() : std::string("-"), aim);
        auto* a = benchmark::RegisterBenchmark((step + "/app").c_str(), app)->Unit(benchmark::kMillisecond);
        if (minTime > 0)
            a->MinTime(minTime);
        if (floor) {
            auto* f = benchmark::RegisterBenchmark((step + "/floor").c_str(), floor)->Unit(benchmark::kMillisecond);
            if (minTime > 0)
                f->MinTime(minTime);
        }
    };
    add("payment-dialog-prepare", "", BM_PaymentDialogPrepare, BM_PaymentDialogPrepareFloor, 0);
    // Beside the preparing statements, which are all the dialog runs.
    report.addStep("payment-dialog", "payment-dialog-prepare", "< 150 ms");
    benchmark::RegisterBenchmark("payment-dialog/app", BM_PaymentDialogWithPicker)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3.0);
    add("picker-open", "", BM_PickerOpen, nullptr, 3.0);
    add("picker-open-changed", "", BM_PickerOpenChanged, BM_PickerOpenChangedFloor, 0);
    add("registration-save", "< 20 ms", BM_RegistrationSave, BM_RegistrationSaveFloor, 0);
    add("registration-write", "", BM_RegistrationWrite, BM_RegistrationWriteFloor, 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KelvApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    System system; // build or copy the school before any timing
    if (!system.ok)
        return 1;
    auto floor = BareFloor::onCopy(QStringLiteral("sales-floor"));
    bare = floor.get();
    RatioReporter report;
    registerAll(report);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    bare = nullptr;
    return 0;
}
