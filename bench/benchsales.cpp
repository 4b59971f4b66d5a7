// The payment dialog and registration on the large demo school
// (benchschool.h), driven through the screens offscreen as an operator
// drives them. Aims: opening the payment dialog with its student picker
// below 150 ms; saving a registration with two courses and its payment below
// 20 ms. Runs on a copy of the kept school, which the registrations grow.
#include "benchschool.h"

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

#include <cstdio>

namespace {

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
    for (auto _ : state) {
        f->prepareFromRecords();
        f->SpeedButton1Click();
        students = f->DBGrid3->model()->rowCount();
        state.PauseTiming();
        f->BitBtn4Click();
        f->BitBtn2Click();
        state.ResumeTiming();
    }
    state.counters["students"] = benchmark::Counter(double(students));
}

// Its two parts: the dialog prepared (pick list refilled), and the picker.
void BM_PaymentDialogPrepare(benchmark::State& state)
{
    for (auto _ : state)
        xyjfsForm->prepareFromRecords();
    xyjfsForm->BitBtn2Click();
}

void BM_PickerOpen(benchmark::State& state)
{
    TxyjfsForm* f = xyjfsForm;
    f->prepareFromRecords();
    for (auto _ : state) {
        f->SpeedButton1Click();
        state.PauseTiming();
        f->BitBtn4Click();
        state.ResumeTiming();
    }
    f->BitBtn2Click();
}

// 保存 of a registration from the roster (nothing to refresh on the panel):
// the number check, the student, two enrolments, the receipt lines and the
// payment record in one transaction.
void BM_RegistrationSave(benchmark::State& state)
{
    TxyxxlrForm* f = xyxxlrForm;
    int saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f->prepareAddFromRoster();
        f->Edit2->setText(QStringLiteral("压测学员"));
        for (int row : {0, 1}) {
            kelvraDMForm->ADODS_xzkc.setCurrentRow(row);
            f->DBGrid1CellClick(true);
        }
        state.ResumeTiming();
        f->BitBtn1Click();
        state.PauseTiming();
        saved += f->result() == QDialog::Accepted;
        state.ResumeTiming();
    }
    state.counters["saved"] = benchmark::Counter(double(saved));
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
    for (auto _ : state) {
        Registration::Student s;
        s.number = QStringLiteral("B%1").arg(++n, 8, 10, QLatin1Char('0'));
        s.name = QStringLiteral("压测学员");
        s.enrolled = Clock::today();
        Registration::add(s, courses, tally.total, Money(), tally.total, {}, Schema::superuserName());
    }
}

BENCHMARK(BM_PaymentDialogWithPicker)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PaymentDialogPrepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerOpen)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RegistrationSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistrationWrite)->Unit(benchmark::kMillisecond);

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
