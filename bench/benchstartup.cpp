// The program's start on a large demo school, each step beside its floor:
// every pass launches this program again as a child (offscreen) and times it
// from the launch until the window is painted, so the loading of the
// libraries, the application object and the fonts count as they do for the
// operator. The child starts the system as the program's main does, on a
// copy of the kept school, and says when the login window, the main window
// (after the login) and the daily reminder's lists are done.
// The floors are children too: a trivial Qt window shown and painted, alone
// and with the key derivation, the opening of the file and the password check
// done bare through SQLCipher's C interface before it.
// Run by hand (not a test): build/bench_startup [benchmark options].
#include "benchschool.h"
#include "ratioreport.h"

#include "app/application.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/startup.h"
#include "rules/admin/settings.h"
#include "screens/reminders/mrtx.h"
#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr const char* kChildVar = "KELV_STARTUP_CHILD";
constexpr const char* kDirVar = "KELV_STARTUP_DIR";

// ---- the child ----

QElapsedTimer sinceMain;

// Says "<what> <ms since main>" on stdout, where the parent waits for it.
void say(const char* what)
{
    std::printf("%s %.3f\n", what, double(sinceMain.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

// The application object of a child, which notes when a window's first
// paint is on the screen: the event whose handling painted it (an expose or
// an update request) has returned, and with it the hand-over of the frame.
template <class App>
class TimedApp : public App {
public:
    using App::App;

    void whenPainted(QWidget* window, std::function<void()> then)
    {
        m_window = window;
        m_then = std::move(then);
        m_paintDepth = -1;
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_window && receiver == m_window && event->type() == QEvent::Paint && m_paintDepth < 0)
            m_paintDepth = std::max(m_depth, 1);
        ++m_depth;
        const bool done = App::notify(receiver, event);
        --m_depth;
        if (m_paintDepth >= 0 && m_depth < m_paintDepth) {
            m_window = nullptr;
            m_paintDepth = -1;
            std::exchange(m_then, {})();
        }
        return done;
    }

private:
    QWidget* m_window = nullptr;
    std::function<void()> m_then;
    int m_depth = 0;
    int m_paintDepth = -1;
};

// The key derivation and the first read, as the program's connection does
// them, and the superuser's password checked against the stored hash.
struct BareStart {
    sqlite3* db = nullptr;
    explicit BareStart(const QString& path)
    {
        const QByteArray p = path.toUtf8();
        if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open");
        const QByteArray k = BenchSchool::key().toUtf8();
        sqlite3_key(db, k.constData(), int(k.size()));
        if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~BareStart() { sqlite3_close(db); }
    bool check(const QByteArray& password) const
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select [操作密码] from [操作人员] where [操作人员]=?", -1, &st, nullptr);
        const QByteArray name = QStringLiteral("超级用户").toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        bool ok = false;
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            ok = sodium_init() >= 0
                 && crypto_pwhash_str_verify(stored, password.constData(), quint64(password.size())) == 0;
        }
        sqlite3_finalize(st);
        return ok;
    }
};

int runFloorChild(int argc, char** argv, const QByteArray& mode)
{
    TimedApp<QApplication> app(argc, argv);
    const InstallSettings s = BenchSchool::programSettings(qEnvironmentVariable(kDirVar));
    std::unique_ptr<BareStart> bare;
    if (mode != "window") {
        bare = std::make_unique<BareStart>(s.databasePath());
        if (mode == "window-open-check" && !bare->check(BenchSchool::password().toUtf8()))
            return 3;
    }
    QWidget w;
    w.resize(380, 220);
    w.show();
    app.whenPainted(&w, [] {
        say("painted");
        QCoreApplication::exit(0);
    });
    return app.exec();
}

// Ends the event loop once what the login set going after the paint is done.
void quitWhenSettled()
{
    if (Startup::firstPaintPending())
        QTimer::singleShot(1, quitWhenSettled);
    else
        QCoreApplication::exit(0);
}

int runProgramChild(int argc, char** argv, bool login)
{
    TimedApp<KelvApplication> app(argc, argv);
    Messages::setHandler([](const Message& msg) {
        std::fprintf(stderr, "message: %s\n", qPrintable(msg.text));
        return QMessageBox::Ok;
    });
    // The daily reminder, and any other window, is closed at once.
    Modal::setHandler([](QDialog* d) {
        if (d == mrtxForm)
            say("reminder");
        return 0;
    });
    if (!Startup::start(BenchSchool::programSettings(qEnvironmentVariable(kDirVar))))
        return 2;
    app.whenPainted(LoginForm, [&app, login] {
        say("login");
        if (!login) {
            QCoreApplication::exit(0);
            return;
        }
        app.whenPainted(mainForm, [] {
            say("main");
            quitWhenSettled();
        });
        LoginForm->Edit1->setText(BenchSchool::password());
        LoginForm->BitBtn1Click();
    });
    const int rc = app.exec();
    Startup::shutdown();
    return rc;
}

// ---- the parent ----

QString workDir;

// One launch of the child in mode: the times of its marks, from the launch
// (wall time of the parent) and from the child's main. Empty when the child
// failed.
struct Marks {
    std::map<std::string, double> sinceLaunch, sinceMain;
};

Marks launch(const char* mode)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVar), QString::fromLatin1(mode));
    env.insert(QString::fromLatin1(kDirVar), workDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A runtime folder of the child's own, so Qt does not warn of its absence.
    const QString runtime = QDir(workDir).filePath(QStringLiteral("runtime"));
    if (QDir().mkpath(runtime))
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Marks m;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {});
    while (p.canReadLine() || p.waitForReadyRead(30000)) {
        const double now = double(t.nsecsElapsed()) / 1e6;
        while (p.canReadLine()) {
            const QList<QByteArray> parts = p.readLine().trimmed().split(' ');
            if (parts.size() == 2) {
                m.sinceLaunch[parts[0].toStdString()] = now;
                m.sinceMain[parts[0].toStdString()] = parts[1].toDouble();
            }
        }
    }
    p.waitForFinished(30000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return m;
}

// Each pass one launch, timed until the mark; the child's own time since its
// main is a counter.
void timeLaunch(benchmark::State& state, const char* mode, const char* mark)
{
    double fromMain = 0;
    for (auto _ : state) {
        const Marks m = launch(mode);
        const auto it = m.sinceLaunch.find(mark);
        if (it == m.sinceLaunch.end()) {
            state.SkipWithError("the child failed or did not reach the mark");
            return;
        }
        state.SetIterationTime(it->second / 1e3);
        fromMain = m.sinceMain.at(mark);
    }
    state.counters["from_main_ms"] = fromMain;
}

void registerAll(RatioReporter& report)
{
    const auto launched = [](const std::string& name, const char* mode, const char* mark) {
        benchmark::RegisterBenchmark(name.c_str(), [mode, mark](benchmark::State& s) { timeLaunch(s, mode, mark); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    };
    // clang-format off
    report.addStep("trivial-window", "-", "");
    launched("trivial-window/app", "window", "painted");
    report.addStep("login-painted", "", "< 200 ms");
    launched("login-painted/app", "login", "login");
    launched("login-painted/floor", "window-open", "painted");
    report.addStep("main-painted", "", "< 400 ms");
    launched("main-painted/app", "main", "main");
    launched("main-painted/floor", "window-open-check", "painted");
    report.addStep("reminder-shown", "-", "after main");
    launched("reminder-shown/app", "main", "reminder");
    // clang-format on

    // The floors' own parts, in this process.
    const QString file = BenchSchool::programSettings(workDir).databasePath();
    benchmark::RegisterBenchmark("bare/key+open", [file](benchmark::State& s) {
        for (auto _ : s)
            BareStart b(file);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare/password-check", [file](benchmark::State& s) {
        const BareStart b(file);
        for (auto _ : s)
            if (!b.check(BenchSchool::password().toUtf8()))
                s.SkipWithError("wrong password");
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    sinceMain.start();
    const QByteArray mode = qgetenv(kChildVar);
    if (mode == "login" || mode == "main")
        return runProgramChild(argc, argv, mode == "main");
    if (!mode.isEmpty())
        return runFloorChild(argc, argv, mode);

    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchSchool::path(); // build or check before any timing
    workDir = QDir(BenchSchool::workDir()).filePath(QStringLiteral("startup"));
    BenchSchool::copyTo(BenchSchool::programSettings(workDir).databasePath());
    RatioReporter report;
    registerAll(report);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
