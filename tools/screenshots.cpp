// Usage: kelv-shots OUTDIR [--data-dir DIR] [--student NUMBER]
// Runs offscreen: login window, the daily reminder after login, main window,
// the panel with a student looked up, the picker, the preview of the
// study-record sheet, the course catalogue, the payment dialog with two
// courses ticked, the receipt preview, registration, editing, the repayment
// dialog, the roster with a student's courses, the advanced query and the
// reminder screen's query and renewal tab (the daily reminder's too).
#include "app/application.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "rules/admin/settings.h"
#include "app/startup.h"
#include "rules/courses/enrolment.h"
#include "core/clock.h"
#include "screens/courses/kcsz.h"
#include "data/kelvradm.h"
#include "screens/fees/sfreport.h"
#include "screens/fees/xyjf.h"
#include "screens/fees/xyjfs.h"
#include "widgets/moneyedit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "screens/reminders/mrtx.h"
#include "screens/reminders/sjtx.h"
#include "screens/reports/mypreview.h"
#include "screens/students/gjcx.h"
#include "screens/students/xyjbxx.h"
#include "screens/students/xyxxqkreport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace {
void save(QWidget* w, const QString& dir, const QString& name)
{
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    std::printf("saved %s.png\n", qPrintable(name));
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KelvApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: kelv-shots OUTDIR [--data-dir DIR] [--student NUMBER] [--size WxH]\n", stderr);
        return 2;
    }
    const QString out = args.at(1);
    QDir().mkpath(out);
    const int si = args.indexOf(QStringLiteral("--student"));
    const QString student = si > 0 && si + 1 < args.size() ? args.at(si + 1) : QStringLiteral("000001");
    // --size: the screen the resizable lists fill (as maximised), e.g. 1366x768.
    const int zi = args.indexOf(QStringLiteral("--size"));
    const QStringList wh = zi > 0 && zi + 1 < args.size() ? args.at(zi + 1).split(QLatin1Char('x')) : QStringList();
    const QSize screen = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();

    Messages::setHandler([](const Message& m) {
        std::printf("message: %s\n", qPrintable(m.text));
        return QMessageBox::Ok;
    });
    if (!Startup::start(InstallSettings::fromArguments(args)))
        return 1;
    LoginForm->adjustSize();
    save(LoginForm, out, QStringLiteral("login"));

    // The daily reminder shows after login when the settings ask for it.
    Modal::setHandler([&](QDialog* d) {
        if (d == mrtxForm) {
            d->show();
            save(d, out, QStringLiteral("daily-reminder"));
            mrtxForm->PageControl1->setCurrentIndex(1);
            save(d, out, QStringLiteral("daily-reminder-tab2"));
            mrtxForm->PageControl1->setCurrentIndex(2);
            save(d, out, QStringLiteral("daily-reminder-renewals"));
            mrtxForm->BitBtn1->click();
        }
        return 0;
    });
    LoginForm->Edit1->setText(installSettings().initialPassword);
    LoginForm->BitBtn1Click();
    Modal::setHandler({});
    mainForm->showNormal();
    mainForm->resize(1280, 800);
    save(mainForm, out, QStringLiteral("main"));

    // The first lookup reads cold pages; the second shows the usual time.
    for (const char* pass : {"first", "second"}) {
        QElapsedTimer t;
        t.start();
        mainForm->Edit1->setText(student);
        mainForm->Edit1KeyPress();
        QApplication::processEvents();
        std::printf("%s lookup of %s took %lld ms\n", pass, qPrintable(student), static_cast<long long>(t.elapsed()));
    }
    if (mainForm->DBGrid1->model()->rowCount() > 0)
        mainForm->DBGrid1->selectRow(0);
    save(mainForm, out, QStringLiteral("panel"));
    for (int tab = 1; tab < mainForm->PageControl1->count(); ++tab) {
        mainForm->PageControl1->setCurrentIndex(tab);
        save(mainForm, out, QStringLiteral("panel-tab%1").arg(tab + 1));
    }
    mainForm->PageControl1->setCurrentIndex(0);

    mainForm->Edit1->setText(student.left(3));
    mainForm->SpeedButton1Click();
    save(mainForm, out, QStringLiteral("picker"));
    mainForm->BitBtn18Click();

    Modal::setHandler([&](QDialog* d) {
        d->resize(900, 700);
        d->show();
        save(d, out, QStringLiteral("preview"));
        d->hide();
        return 0;
    });
    mainForm->BitBtn16Click();

    // The course catalogue and its entry dialog.
    Modal::setHandler([&](QDialog* d) {
        if (screen.isValid())
            d->resize(screen);
        d->show();
        save(d, out, QStringLiteral("courses"));
        Modal::setHandler([&](QDialog* entry) {
            entry->show();
            save(entry, out, QStringLiteral("course-entry"));
            entry->hide();
            return 0;
        });
        kcszForm->SpeedButton2Click();
        d->hide();
        kcszForm->SpeedButton4Click();
        return 0;
    });
    mainForm->N17Click();

    // The payment dialog with the first two courses ticked and a discount,
    // then the receipt those two lines would print. Nothing is saved: only
    // the receipt's scratch lines are written.
    Modal::setHandler([&](QDialog* d) {
        for (int row = 0; row < qMin(2, xyjfsForm->DBGrid1->model()->rowCount()); ++row)
            emit xyjfsForm->DBGrid1->clicked(xyjfsForm->DBGrid1->model()->index(row, 0));
        xyjfsForm->CurrencyEdit1->setText(QStringLiteral("100"));
        xyjfsForm->CurrencyEdit2->setValue(xyjfsForm->tally().total - Money::fromYuan(400));
        xyjfsForm->Edit2->setText(QStringLiteral("春季班"));
        xyjfsForm->ComboBox1->setCurrentIndex(1);
        d->show();
        save(d, out, QStringLiteral("payment"));
        d->hide();
        xyjfsForm->PageControl1->setCurrentIndex(1);
        d->show();
        save(d, out, QStringLiteral("payment-repay"));
        d->hide();
        Receipts::Receipt receipt;
        receipt.lines = Enrolment::receiptLines(Enrolment::ticked(kelvraDMForm->ADODS_xzkc));
        Receipts::showLines(receipt.lines);
        receipt.summary = xyjfsForm->tally().summaryLine(xyjfsForm->CurrencyEdit1->value(),
                                                         xyjfsForm->CurrencyEdit2->value());
        receipt.number = Receipts::upcomingNumber(kelvraDMForm->mainADOC, Clock::today().year());
        receipt.studentNo = xyjfsForm->Edit1->text();
        receipt.studentName = xyjfsForm->Label11->text();
        receipt.paidAt = Clock::now();
        receipt.method = xyjfsForm->ComboBox1->currentText();
        receipt.operatorName = LoginForm->OperatorName;
        Modal::setHandler([&](QDialog* preview) {
            preview->resize(900, 700);
            preview->show();
            save(preview, out, QStringLiteral("receipt"));
            preview->hide();
            return 0;
        });
        sfreportForm->printReceipt(receipt);
        xyjfsForm->BitBtn2Click();
        return 0;
    });
    mainForm->BitBtn5Click();

    // Registration and the repayment dialog, shown and left.
    for (const auto& [name, open] : {std::pair{QStringLiteral("registration"), &TmainForm::BitBtn2Click},
                                     std::pair{QStringLiteral("student-edit"), &TmainForm::BitBtn3Click},
                                     std::pair{QStringLiteral("repayment"), &TmainForm::BitBtn7Click}}) {
        const QString shot = name;
        Modal::setHandler([&](QDialog* d) {
            d->show();
            save(d, out, shot);
            d->hide();
            d->reject();
            return 0;
        });
        (mainForm->*open)();
    }

    // The payment records, filling the screen when one is given, and the
    // refund dialog of the student looked up.
    for (const auto& [name, open] : {std::pair{QStringLiteral("payment-records"), &TmainForm::N10Click},
                                     std::pair{QStringLiteral("refund"), &TmainForm::BitBtn8Click}}) {
        const QString shot = name;
        Modal::setHandler([&](QDialog* d) {
            if (d == xyjfForm) {
                xyjfForm->RadioButton3->click(); // the year so far
                xyjfForm->DateEdit1->setDate(QDate(QDate::currentDate().year(), 1, 1));
                xyjfForm->BitBtn1->click();
                if (screen.isValid())
                    d->resize(screen);
            }
            d->show();
            save(d, out, shot);
            d->hide();
            d->reject();
            return 0;
        });
        mainForm->Edit1->setText(student);
        mainForm->Edit1KeyPress();
        (mainForm->*open)();
    }

    // The roster with the first student that has courses, then the advanced
    // query over it, then the reminder screen's query of everything.
    Modal::setHandler([&](QDialog* d) {
        d->resize(1100, 720);
        d->show();
        if (d == xyjbxxForm) {
            Dataset& list = kelvraDMForm->ADODS_xyjbxx;
            for (int r = 0; r < list.rowCount(); ++r) {
                list.setCurrentRow(r);
                xyjbxxForm->DBGrid1CellClick();
                if (kelvraDMForm->ADOQ_xykc.rowCount() > 1)
                    break;
            }
            save(d, out, QStringLiteral("roster"));
            xyjbxxForm->BitBtn2Click();
            save(d, out, QStringLiteral("roster-filtered"));
            xyjbxxForm->SpeedButton7->click();
        } else if (d == gjcxForm) {
            d->adjustSize();
            gjcxForm->ComboBox2->setCurrentText(QStringLiteral("女"));
            gjcxForm->ComboBox3->setCurrentText(QStringLiteral("互联网"));
            gjcxForm->DateEdit1->setDate(QDate(QDate::currentDate().year() - 1, 1, 1));
            save(d, out, QStringLiteral("advanced-query"));
            gjcxForm->BitBtn1->click();
        } else if (d == sjtxForm) {
            Dataset& list = kelvraDMForm->ADODS_xyjbxx;
            list.setCurrentRow(0);
            sjtxForm->DBGrid1CellClick();
            save(d, out, QStringLiteral("reminders"));
            sjtxForm->PageControl1->setCurrentIndex(1);
            sjtxForm->BitBtn7->click();
            save(d, out, QStringLiteral("reminder-query"));
            sjtxForm->PageControl1->setCurrentIndex(2);
            save(d, out, QStringLiteral("reminder-renewals"));
            sjtxForm->BitBtn9->click();
        }
        d->hide();
        return 0;
    });
    mainForm->N9Click();
    mainForm->N11Click();
    Modal::setHandler({});
    Startup::shutdown();
    return 0;
}
