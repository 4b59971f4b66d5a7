// Usage: kelv-shots OUTDIR [--data-dir DIR] [--student NUMBER]
// Runs offscreen: login window, main window after login, the panel with a
// student looked up, the picker, and the preview of the study-record sheet.
#include "app/application.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "app/settings.h"
#include "app/startup.h"
#include "platform/messages.h"
#include "platform/modal.h"
#include "reports/mypreview.h"
#include "students/xyxxqkreport.h"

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
        std::fputs("usage: kelv-shots OUTDIR [--data-dir DIR] [--student NUMBER]\n", stderr);
        return 2;
    }
    const QString out = args.at(1);
    QDir().mkpath(out);
    const int si = args.indexOf(QStringLiteral("--student"));
    const QString student = si > 0 && si + 1 < args.size() ? args.at(si + 1) : QStringLiteral("000001");

    Messages::setHandler([](const Message& m) {
        std::printf("message: %s\n", qPrintable(m.text));
        return QMessageBox::Ok;
    });
    if (!Startup::start(InstallSettings::fromArguments(args)))
        return 1;
    LoginForm->adjustSize();
    save(LoginForm, out, QStringLiteral("login"));

    LoginForm->Edit1->setText(installSettings().initialPassword);
    LoginForm->BitBtn1Click();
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
    Modal::setHandler({});
    Startup::shutdown();
    return 0;
}
