// Usage: kelv-statshots OUTDIR [--data-dir DIR]
// Runs offscreen: each statistics screen on its list tabs and its chart tab
// (bars and pie), and a chart's print preview, saved as PNG pictures.
#include "app/appsetup.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "rules/admin/settings.h"
#include "app/startup.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "screens/reports/xykctj.h"
#include "screens/reports/xyqktj.h"
#include "screens/reports/xysktj.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <cstdio>

namespace {
// Filled in by main before the three screen functions run; save() puts every picture in this
// folder.
QString g_out;

void save(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    w->grab().save(QDir(g_out).filePath(name + QStringLiteral(".png")));
    std::printf("saved %s.png\n", qPrintable(name));
}

// Runs f once and prints the elapsed milliseconds. Events that f left queued, such as repaints,
// are processed before the clock is read, so their cost is part of the figure.
template <class F>
void timed(const char* what, F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    QApplication::processEvents();
    std::printf("%s: %lld ms\n", what, static_cast<long long>(t.elapsed()));
}

// The chart's print preview, shown and saved instead of waiting for a person.
void previewShots(const QString& name)
{
    // This only installs the handler; the picture is taken when the caller next opens a modal
    // dialog. The name is captured by value because the handler outlives this call. The caller
    // clears the handler afterwards, or later dialogs would be saved over the same file.
    Modal::setHandler([name](QDialog* d) {
        d->resize(900, 650);
        d->show();
        // The pages are generated first and then scaled to the window. A dialog without a preview
        // widget is saved just as it is shown.
        if (auto* p = d->findChild<QPrintPreviewWidget*>()) {
            p->updatePreview();
            p->fitInView();
        }
        save(d, name);
        d->hide();
        // The code that opened the preview sees it as closed without accepting.
        return int(QDialog::Rejected);
    });
}

void attendance()
{
    TxysktjForm* f = xysktjForm;
    timed("学员上课统计 opening", [&] { f->prepare(); });
    f->show();
    save(f, QStringLiteral("xysktj-details"));
    f->PageControl1->setCurrentIndex(TxysktjForm::TotalsTab);
    save(f, QStringLiteral("xysktj-totals"));
    f->PageControl1->setCurrentIndex(TxysktjForm::RecentTab);
    f->Edit3->setText(QStringLiteral("30"));
    timed("recent, N = 30", [&] { f->BitBtn3Click(); });
    save(f, QStringLiteral("xysktj-recent"));
    f->PageControl1->setCurrentIndex(TxysktjForm::AnalysisTab);
    // One year counting both end days: an end date of 2023-03-10 gives 2022-03-10 and then
    // 2022-03-11 as the start.
    f->DateEdit5->setDate(f->DateEdit6->date().addYears(-1).addDays(1));
    // The box's own entry count drives the loop, so each kind of chart gets a picture. File
    // numbers start at 1: index 0 is saved as xysktj-chart1.
    for (int kind = 0; kind < f->ComboBox1->count(); ++kind) {
        f->ComboBox1->setCurrentIndex(kind);
        // The temporary string behind qPrintable lives until the end of this whole statement, so
        // the pointer stays valid while timed() runs.
        timed(qPrintable(QStringLiteral("chart, a year ") + f->ComboBox1->currentText()), [&] { f->BitBtn4Click(); });
        save(f, QStringLiteral("xysktj-chart%1").arg(kind + 1));
    }
    previewShots(QStringLiteral("xysktj-chart-preview"));
    // Opens the preview, so the handler has to be in place before this call and is removed right
    // after it.
    f->SpeedButton1Click();
    Modal::setHandler({});
    f->SpeedButton2Click();
}
void students()
{
    TxyqktjForm* f = xyqktjForm;
    timed("学员情况统计 opening", [&] { f->prepare(); });
    f->show();
    f->DateEdit1->setDate(f->DateEdit2->date().addYears(-1));
    f->BitBtn1Click();
    save(f, QStringLiteral("xyqktj-list"));
    f->PageControl1->setCurrentIndex(TxyqktjForm::AnalysisTab);
    // Cleared before the charts that the timing lines label as every student; the list saved above
    // was queried with a start date one year back.
    f->CheckBox1->setChecked(false);
    for (int kind = 0; kind < f->ComboBox1->count(); ++kind) {
        f->ComboBox1->setCurrentIndex(kind);
        timed(qPrintable(QStringLiteral("chart, every student ") + f->ComboBox1->currentText()),
              [&] { f->BitBtn3Click(); });
        save(f, QStringLiteral("xyqktj-chart%1").arg(kind + 1));
    }
    f->SpeedButton2Click();
}

void courses()
{
    TxykctjForm* f = xykctjForm;
    timed("学员课程统计 opening", [&] { f->prepare(); });
    f->show();
    // addMonths keeps to a valid day: three months before 2023-05-31 is 2023-02-28.
    f->DateEdit1->setDate(f->DateEdit2->date().addMonths(-3));
    f->BitBtn1Click();
    save(f, QStringLiteral("xykctj-list"));
    f->PageControl1->setCurrentIndex(TxykctjForm::AnalysisTab);
    f->CheckBox1->setChecked(false);
    timed("chart, every enrolment, bars", [&] { f->BitBtn2Click(); });
    save(f, QStringLiteral("xykctj-bars"));
    // Switches the chart to a pie, and BitBtn2Click has to run again to draw it. The bars above
    // were drawn before this button was touched, so they depend on the form's starting choice.
    f->RadioButton2->setChecked(true);
    timed("chart, every enrolment, pie", [&] { f->BitBtn2Click(); });
    save(f, QStringLiteral("xykctj-pie"));
    previewShots(QStringLiteral("xykctj-pie-preview"));
    // On this screen SpeedButton2 opens the preview, while on the attendance screen it is
    // SpeedButton1. The pie is still the current chart, so that is what the preview shows.
    f->SpeedButton2Click();
    Modal::setHandler({});
    f->SpeedButton3Click();
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::prepare();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: kelv-statshots OUTDIR [--data-dir DIR]\n", stderr);
        return 2;
    }
    g_out = args.at(1);
    QDir().mkpath(g_out);
    Messages::setHandler([](const Message& m) {
        std::printf("message: %s\n", qPrintable(m.text));
        return QMessageBox::Ok;
    });
    // The settings are used just as the arguments give them, with no scratch folder put in their
    // place. A failed start ends the run with 1, a missing OUTDIR with 2.
    if (!Startup::start(InstallSettings::fromArguments(args)))
        return 1;
    LoginForm->Edit1->setText(installSettings().initialPassword);
    // The daily reminder may come up after login: put it away.
    Modal::setHandler([](QDialog*) { return int(QDialog::Rejected); });
    LoginForm->BitBtn1Click();
    // Removed once login is over, so that the reject-everything handler does not also swallow the
    // chart previews.
    Modal::setHandler({});
    attendance();
    students();
    courses();
    Startup::shutdown();
    return 0;
}
