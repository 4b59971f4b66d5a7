// Usage: kelv-adminshots OUTDIR [--data-dir DIR]
// Runs offscreen and saves the administration screens as PNG files: the
// rights screen with a ticked right, the new-operator dialog, the settings,
// school information, input method, backup, restore, compaction and cleanup
// screens, the restore question and the progress window.
#include "rules/admin/rights.h"
#include "rules/admin/staff.h"
#include "screens/admin/czysz.h"
#include "screens/admin/databackup.h"
#include "screens/admin/datarestore.h"
#include "screens/admin/gzrysingle.h"
#include "screens/admin/qtsz.h"
#include "screens/admin/selectdirecory.h"
#include "screens/admin/sjql.h"
#include "screens/admin/sjys.h"
#include "screens/admin/srf.h"
#include "screens/admin/userinfo.h"
#include "screens/admin/ysgc.h"
#include "app/appsetup.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/main.h"
#include "rules/admin/settings.h"
#include "app/startup.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
// Set once in main from the first argument, before any call to save(), which builds each picture's
// path from it.
QString g_out;

void save(QWidget* w, const QString& name)
{
    // Events still queued by the last show() or field change are handled first, so the picture has
    // the finished layout and not the state before it.
    QApplication::processEvents();
    w->grab().save(QDir(g_out).filePath(name + QStringLiteral(".png")));
    std::printf("saved %s.png\n", qPrintable(name));
}

// For dialogs that need no change between showing and saving. show() is used and not exec(), so
// the call returns at once and the run goes on.
void shot(QDialog* d, const QString& name)
{
    d->show();
    save(d, name);
    d->hide();
}
} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, because the platform plugin is loaded
    // there. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::prepare();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: kelv-adminshots OUTDIR [--data-dir DIR]\n", stderr);
        return 2;
    }
    g_out = args.at(1);
    QDir().mkpath(g_out);
    QTemporaryDir scratch;
    InstallSettings settings = InstallSettings::fromArguments(args);
    // Without a data folder on the command line, the program folder, data and INI file all point
    // into the scratch folder, which is deleted when main returns. With --data-dir the operators
    // created below go into the data named there.
    if (!args.contains(QStringLiteral("--data-dir"))) {
        settings.exeDir = scratch.path();
        settings.dataDir = QDir(scratch.path()).filePath(QStringLiteral("data"));
        settings.iniPath = QDir(scratch.path()).filePath(QStringLiteral("kelv.INI"));
    }

    // Answers every message with Ok and prints its text, so no box waits for a click while the
    // screens are being saved.
    Messages::setHandler([](const Message& m) {
        std::printf("message: %s\n", qPrintable(m.text));
        return QMessageBox::Ok;
    });
    if (!Startup::start(settings))
        return 1;
    LoginForm->Edit1->setText(installSettings().initialPassword);
    LoginForm->BitBtn1Click();
    mainForm->showNormal();

    // Operators and rights, with one right ticked and not yet written.
    for (const QString& n : {QStringLiteral("张敏"), QStringLiteral("李娜")})
        if (Staff::checkNew(n, QStringLiteral("pw"), QStringLiteral("pw")) == Staff::Check::Ok)
            Staff::create(n, QStringLiteral("pw"));
    czszForm->prepare();
    czszForm->show();
    Rights::toggle(kelvraDMForm->ADOQ_czqx, 1);
    // Row and column count from 0, so this is the second row and the fourth column.
    czszForm->DBGrid2->setCurrentIndex(czszForm->DBGrid2->model()->index(1, 3));
    save(czszForm, QStringLiteral("czsz-rights"));
    czszForm->hide();
    // Drops the tick made by Rights::toggle, so it appears in the picture but is not left pending
    // in the dataset.
    kelvraDMForm->ADOQ_czqx.cancelUpdates();
    czszForm->reject();

    gzrysingleForm->prepare();
    gzrysingleForm->Edit1->setText(QStringLiteral("王老师"));
    // These entries are only for the picture: the dialog is hidden again without being confirmed.
    gzrysingleForm->Edit2->setText(QStringLiteral("secret"));
    gzrysingleForm->show();
    gzrysingleForm->Edit3->setFocus();
    save(gzrysingleForm, QStringLiteral("gzrysingle"));
    gzrysingleForm->hide();

    qtszForm->prepare();
    shot(qtszForm, QStringLiteral("qtsz"));
    userinfoForm->prepare();
    userinfoForm->show();
    save(userinfoForm, QStringLiteral("userinfo"));
    userinfoForm->hide();
    srfForm->ComboBox1->setCurrentIndex(0);
    shot(srfForm, QStringLiteral("srf"));
    backupForm->prepare();
    shot(backupForm, QStringLiteral("backup"));
    selctdirectoryForm->prepare(defaultBackupFolder());
    shot(selctdirectoryForm, QStringLiteral("selectdirectory"));
    shot(sjysForm, QStringLiteral("sjys"));
    shot(sjqlForm, QStringLiteral("sjql"));

    // The restore question, as the real message box shows it.
    Maintenance::backup(kelvraDMForm->mainADOC, defaultBackupFolder() + QStringLiteral("/kelv.qxb"),
                        installSettings().key);
    restoreForm->prepare();
    restoreForm->Edit1->setText(defaultBackupFolder() + QStringLiteral("/kelv.qxb"));
    shot(restoreForm, QStringLiteral("restore"));
    // An empty handler brings back the real message box, which waits for an answer. The timer
    // below has to give it.
    Messages::setHandler({});
    // Checked until the question is up (the progress window runs the event loop before it).
    QTimer poll;
    // The cast passes over modal windows that are not message boxes, so polling goes on until the
    // question itself is up. The timer is stopped before save(), since save() processes events and
    // could otherwise run this slot again inside itself.
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll.stop();
            save(box, QStringLiteral("restore-question"));
            // Cancel answers the question and lets BitBtn1Click return. The box must have a Cancel
            // button, as button() gives null for one it lacks.
            box->button(QMessageBox::Cancel)->click();
        }
    });
    // Started before the click because BitBtn1Click does not return while the question is open;
    // the timer fires from the event loop running inside that call.
    poll.start(20);
    restoreForm->BitBtn1Click();

    // Nothing is compacted here: begin() and end() only bracket the picture of the progress
    // window.
    ysgcForm->begin(QStringLiteral("压缩数据"), QStringLiteral("正在压缩，请稍候......"));
    save(ysgcForm, QStringLiteral("ysgc-progress"));
    ysgcForm->end();

    Startup::shutdown();
    return 0;
}
