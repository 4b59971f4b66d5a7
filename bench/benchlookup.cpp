// The student panel and its picker on a large demo school, each step beside
// its floor (barefloor.h): the real main window, started offscreen through
// Startup on a copy of the kept school, logged in, its handlers called as the
// operator's keys and buttons call them; the floor on a second copy.
// Run by hand (not a test): build/bench_lookup [benchmark options]. The
// table at the end lists each step's time, its floor and their ratio.
// KELV_BENCH_WARMUP=0 leaves out the first pass over every number (for a
// profile of one step).
#include "barefloor.h"
#include "benchschool.h"
#include "ratioreport.h"

#include "app/application.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "rules/admin/settings.h"
#include "app/startup.h"
#include "data/dataset.h"
#include "data/kelvradm.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "rules/students/studentrules.h"

#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QPaintEvent>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

const QString kXybh = QStringLiteral("xybh");

BareFloor* bare = nullptr;

// Counts what the window paints, and whether painting or layout is still due.
class PaintWatch : public QObject {
public:
    qint64 paints = 0;
    qint64 pixels = 0;
    bool busy = false;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Paint:
            if (o->isWidgetType()) {
                ++paints;
                for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                    pixels += qint64(r.width()) * r.height();
            }
            busy = true;
            break;
        case QEvent::UpdateRequest:
        case QEvent::LayoutRequest:
        case QEvent::UpdateLater: busy = true; break;
        default: break;
        }
        return false;
    }

    // Processes events until a pass neither paints nor lays out.
    void settle()
    {
        do {
            busy = false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } while (busy);
    }
};

PaintWatch* watch = nullptr;

const QString& nextNumber(size_t& i)
{
    const auto& v = BenchSchool::lookups();
    return v[i++ % v.size()];
}

// One per-student step: the program's path and its floor, over the same numbers.
void perStudent(benchmark::State& state, const std::function<void(const QString&)>& step)
{
    size_t i = 0;
    for (auto _ : state)
        step(nextNumber(i));
}

void pressEnter(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

void lookupPainted(benchmark::State& state)
{
    size_t i = 0;
    watch->settle();
    const qint64 paints = watch->paints, pixels = watch->pixels;
    for (auto _ : state) {
        mainForm->Edit1->setText(nextNumber(i));
        pressEnter(mainForm->Edit1);
        watch->settle();
    }
    const double n = double(state.iterations());
    state.counters["paints"] = double(watch->paints - paints) / n;
    state.counters["px/window"] = double(watch->pixels - pixels) / n / double(mainForm->width() * mainForm->height());
}

void pickerOpen(benchmark::State& state, bool painted)
{
    int rows = 0;
    for (auto _ : state) {
        mainForm->BitBtn1Click();
        if (painted)
            watch->settle();
        state.PauseTiming();
        rows = kelvraDMForm->ADODS_cxxy.recordCount();
        mainForm->BitBtn18Click();
        watch->settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// The list read again, not taken back: a student was changed since it was
// kept (a remark written through the program, as an edit saves it).
void pickerOpenChanged(benchmark::State& state)
{
    Database& db = kelvraDMForm->mainADOC;
    const QString change = QStringLiteral("update [学员基本信息] set [备注信息]=:bz where [学员编号]=:xybh");
    size_t i = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.exec(change, {{QStringLiteral("bz"), QStringLiteral("备注%1").arg(i)}, {kXybh, nextNumber(i)}});
        state.ResumeTiming();
        mainForm->BitBtn1Click();
        watch->settle();
        state.PauseTiming();
        rows = kelvraDMForm->ADODS_cxxy.recordCount();
        mainForm->BitBtn18Click();
        watch->settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void pickerClose(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        mainForm->BitBtn1Click();
        watch->settle();
        state.ResumeTiming();
        mainForm->BitBtn18Click();
    }
}

const QStringList& typed()
{
    static const QStringList t = {QStringLiteral("12"), QStringLiteral("王"), QStringLiteral("0015"),
                                  QStringLiteral("欣"), QStringLiteral("9"),  QStringLiteral("李娜")};
    return t;
}

void pickerKey(benchmark::State& state, bool painted)
{
    mainForm->BitBtn1Click();
    watch->settle();
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        mainForm->Edit4->setText(typed()[i++ % typed().size()]);
        if (painted)
            watch->settle();
        rows += kelvraDMForm->ADODS_cxxy.recordCount();
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
    mainForm->BitBtn18Click();
    watch->settle();
}

// Keys typed as pinyin (a first letter, initials, full, a prefix) and phone digits.
const QStringList& typedPinyin()
{
    static const QStringList t = {QStringLiteral("w"),     QStringLiteral("wx"),    QStringLiteral("wxm"),
                                  QStringLiteral("zhang"), QStringLiteral("wangx"), QStringLiteral("1380")};
    return t;
}

void pickerKeyPinyin(benchmark::State& state)
{
    mainForm->BitBtn1Click();
    watch->settle();
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        mainForm->Edit4->setText(typedPinyin()[i++ % typedPinyin().size()]);
        rows += kelvraDMForm->ADODS_cxxy.recordCount();
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
    mainForm->BitBtn18Click();
    watch->settle();
}

// Its floor: the active students with their pinyin and phones read once,
// matched in memory by the same tests (number or name contains it, initials
// contain it, the full pinyin starts with it at a syllable, a phone holds
// four digits or more), nothing else.
struct PinyinRow {
    std::u16string number, name, initials, joined, phones; // name in lower case
    std::vector<size_t> starts;
};

std::u16string u16(const QString& s) { return s.toStdU16String(); }

const std::vector<PinyinRow>& pinyinRows()
{
    static const std::vector<PinyinRow> rows = [] {
        std::vector<PinyinRow> out;
        Dataset q(kelvraDMForm->mainADOC, QStringLiteral("pinyinFloor"),
                  QStringLiteral("select s.[学员编号],s.[学员姓名],s.[移动电话],s.[固定电话],p.[拼音首字母],p.[拼音全拼] "
                                 "from [学员基本信息] s join [学员拼音] p on p.[学员编号]=s.[学员编号] "
                                 "where s.[学员状态]='正常'"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            PinyinRow r;
            r.number = u16(q.asString(QStringLiteral("学员编号")));
            r.name = u16(q.asString(QStringLiteral("学员姓名")).toLower());
            r.initials = u16(q.asString(QStringLiteral("拼音首字母")));
            r.phones = u16(q.asString(QStringLiteral("移动电话")) + QLatin1Char(' ')
                           + q.asString(QStringLiteral("固定电话")));
            r.starts.push_back(0);
            for (const QChar c : q.asString(QStringLiteral("拼音全拼"))) {
                if (c == QLatin1Char(' '))
                    r.starts.push_back(r.joined.size());
                else
                    r.joined.push_back(c.unicode());
            }
            out.push_back(std::move(r));
        }
        return out;
    }();
    return rows;
}

void pickerKeyPinyinFloor(benchmark::State& state)
{
    pinyinRows();
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const std::u16string t = u16(typedPinyin()[i++ % typedPinyin().size()]);
        const bool letters = t.front() >= u'a';
        for (const PinyinRow& r : pinyinRows()) {
            bool hit = r.number.find(t) != std::u16string::npos || r.name.find(t) != std::u16string::npos;
            if (letters) {
                hit = hit || r.initials.find(t) != std::u16string::npos;
                for (size_t k = 0; !hit && k < r.starts.size(); ++k)
                    hit = r.joined.compare(r.starts[k], t.size(), t) == 0;
            } else {
                hit = hit || r.phones.find(t) != std::u16string::npos;
            }
            rows += hit ? 1 : 0;
        }
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
}

void pickerKeyFloor(benchmark::State& state)
{
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state)
        rows += bare->pickerFilter(typed()[i++ % typed().size()]);
    state.counters["rows"] = double(rows) / double(state.iterations());
}

struct Registry {
    RatioReporter& report;

    void pair(const std::string& step, const std::string& aim, std::function<void(benchmark::State&)> app,
              std::function<void(benchmark::State&)> floor, benchmark::TimeUnit unit = benchmark::kMicrosecond)
    {
        report.addStep(step, floor ? std::string() : std::string("-"), aim);
        benchmark::RegisterBenchmark((step + "/app").c_str(), app)->Unit(unit);
        if (floor)
            benchmark::RegisterBenchmark((step + "/floor").c_str(), floor)->Unit(unit);
    }
    // A step compared with another step's floor.
    void against(const std::string& step, const std::string& floorOf, const std::string& aim,
                 std::function<void(benchmark::State&)> app, benchmark::TimeUnit unit = benchmark::kMicrosecond)
    {
        report.addStep(step, floorOf, aim);
        benchmark::RegisterBenchmark((step + "/app").c_str(), app)->Unit(unit);
    }
};

using Step = std::function<void(const QString&)>;
std::function<void(benchmark::State&)> each(Step s)
{
    return [s](benchmark::State& st) { perStudent(st, s); };
}

void registerAll(RatioReporter& report)
{
    TkelvraDMForm& dm = *kelvraDMForm;
    TmainForm& m = *mainForm;
    Registry r{report};
    // clang-format off
    const std::string small = "<= 1.5x";
    r.pair("student", small, each([&](const QString& n) { dm.ADOQ_xybhxx.reopen({{kXybh, n}}); }),
           each([](const QString& n) { bare->student(n); }));
    r.pair("money", small, each([&](const QString& n) { m.refreshMoney(n); }),
           each([](const QString& n) { bare->money(n); }));
    r.pair("count", small, each([&](const QString& n) { m.refreshAttendanceCount(n); }),
           each([](const QString& n) { bare->count(n); }));
    r.pair("courses", small, each([&](const QString& n) { m.refreshCourses(n); }),
           each([](const QString& n) { bare->courses(n); }));
    r.pair("history", small, each([&](const QString& n) { m.refreshCheckins(n); }),
           each([](const QString& n) { bare->history(n); }));
    r.pair("payments", small, each([&](const QString& n) { m.refreshPayments(n); }),
           each([](const QString& n) { bare->payments(n); }));
    r.pair("reminders", small, each([&](const QString& n) { m.refreshReminders(n); }),
           each([](const QString& n) { bare->reminders(n); }));
    r.pair("leave", small, each([&](const QString& n) { m.refreshLeave(n); }),
           each([](const QString& n) { bare->leave(n); }));
    r.pair("study", small, each([](const QString& n) { StudentRules::studyRecord(n); }),
           each([](const QString& n) { bare->study(n); }));
    r.pair("enter", "<= 1.5x",
           each([&](const QString& n) {
               m.Edit1->setText(n);
               m.Edit1KeyPress();
           }),
           each([](const QString& n) { bare->lookup(n); }));
    r.against("enter-painted", "enter", "< 10 ms", lookupPainted, benchmark::kMillisecond);
    r.pair("picker-open", "<= 2x", [](benchmark::State& s) { pickerOpen(s, false); },
           [](benchmark::State& s) {
               for (auto _ : s)
                   benchmark::DoNotOptimize(bare->pickerList());
           },
           benchmark::kMillisecond);
    r.against("picker-open-painted", "picker-open", "", [](benchmark::State& s) { pickerOpen(s, true); },
              benchmark::kMillisecond);
    r.against("picker-open-changed", "picker-open", "near 1x", pickerOpenChanged, benchmark::kMillisecond);
    r.pair("picker-close", "", pickerClose, {}, benchmark::kMillisecond);
    r.pair("picker-key", "< 2 ms", [](benchmark::State& s) { pickerKey(s, false); }, pickerKeyFloor,
           benchmark::kMillisecond);
    r.against("picker-key-painted", "picker-key", "< 2 ms", [](benchmark::State& s) { pickerKey(s, true); },
              benchmark::kMillisecond);
    r.pair("picker-key-pinyin", "< 2 ms", pickerKeyPinyin, pickerKeyPinyinFloor, benchmark::kMillisecond);
    // clang-format on
}

bool startProgram()
{
    const InstallSettings s = BenchSchool::programSettings(BenchSchool::workDir());
    BenchSchool::copyTo(s.databasePath());
    Messages::setHandler([](const Message& msg) {
        std::fprintf(stderr, "message: %s\n", qPrintable(msg.text));
        return QMessageBox::Ok;
    });
    // The daily reminder after the login, and any other window, is closed at once.
    Modal::setHandler([](QDialog* d) {
        std::fprintf(stderr, "window closed: %s\n", qPrintable(d->windowTitle()));
        return 0;
    });
    if (!Startup::start(s))
        return false;
    LoginForm->Edit1->setText(BenchSchool::password());
    LoginForm->BitBtn1Click();
    if (!mainForm->isVisible())
        return false;
    mainForm->showNormal();
    mainForm->resize(1024, 720);
    // The check of the file after the login copies it a few pages at a time
    // while the program is idle: finished before any timing, so it does not
    // run inside the steps that wait for the window to repaint.
    kelvraDMForm->fileCheck.wait();
    watch->settle();
    return true;
}

// The pages both connections read, read once before any timing.
void warmUp()
{
    for (const QString& n : BenchSchool::lookups()) {
        bare->lookup(n);
        mainForm->Edit1->setText(n);
        mainForm->Edit1KeyPress();
    }
    watch->settle();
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
    PaintWatch paintWatch;
    watch = &paintWatch;
    app.installEventFilter(&paintWatch);

    BenchSchool::path(); // build or check before any timing
    auto floor = BareFloor::onCopy(QStringLiteral("floor"));
    bare = floor.get();
    if (!startProgram()) {
        std::fputs("the program did not start on the copy of the school\n", stderr);
        return 1;
    }
    if (qEnvironmentVariable("KELV_BENCH_WARMUP") != QLatin1String("0"))
        warmUp();

    RatioReporter report;
    registerAll(report);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    bare = nullptr;
    floor.reset();
    Startup::shutdown();
    return 0;
}
