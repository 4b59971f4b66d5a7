/*
 * Backs up the open database, either automatically, at closing time or when the daily one is due,
 * or by hand from a dialog. Both ways end in AutoBackup with the installation's key; automatic
 * backups go to the default folder, manual ones to the folder in Edit1. The automatic functions
 * first make sure that the database is open and that this desk is one that makes backups, and
 * their failures are told later by tellLastFailure. The dialog reports a refusal at once, while
 * the verdict on the file's pages comes through a callback.
 */
#include "screens/admin/databackup.h"

#include "screens/admin/selectdirecory.h"
#include "screens/admin/ysgc.h"
#include "app/forms.h"
#include "rules/admin/autobackup.h"
#include "rules/admin/preferences.h"
#include "rules/admin/settings.h"
#include "core/clock.h"
#include "data/datafolder.h"
#include "data/kelvradm.h"
#include "data/maintenance.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Beside the program, not in the current directory, so it is the same folder however the program
// was started.
QString defaultBackupFolder() { return QDir(installSettings().exeDir).filePath(QStringLiteral("backup")); }

namespace AutomaticBackup {

// A connection with a file path always qualifies; one whose path is empty does so only on a desk
// marked backupDesk.
bool madeHere() { return !kelvraDMForm->mainADOC.path().isEmpty() || installSettings().backupDesk; }

namespace {
void make()
{
    const ProgressShown progress(QStringLiteral("自动备份"), QStringLiteral("正在自动备份数据，请稍候......"));
    // A failure is noted for the next start rather than stopping the desk now.
    AutoBackup::make(kelvraDMForm->mainADOC, defaultBackupFolder(), installSettings().key, Clock::now());
}
} // namespace

void atClose()
{
    // The order counts: the preference is read from the database, so isOpen must be tested first.
    // The same holds for dailyDue in whenDue.
    if (kelvraDMForm->mainADOC.isOpen() && madeHere()
        && Preferences::value(kelvraDMForm->mainADOC, Preferences::kBackupAtClose))
        make();
}

void whenDue()
{
    if (kelvraDMForm->mainADOC.isOpen() && madeHere() && AutoBackup::dailyDue(kelvraDMForm->mainADOC, Clock::now()))
        make();
}

void tellLastFailure()
{
    // The advice is added straight after this text, so the text needs its own closing punctuation.
    const QString why = AutoBackup::takeFailure(kelvraDMForm->mainADOC);
    if (!why.isEmpty())
        Messages::error(why + QStringLiteral("请检查备份文件夹，并用“数据备份”备份一次数据。"));
}

} // namespace AutomaticBackup

namespace {
QLabel* heading(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(20);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:#1f4e8c; padding:6px;"));
    return l;
}
} // namespace

TbackupForm::TbackupForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("backupForm"));
    setWindowTitle(QStringLiteral("数据备份"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    Edit1 = Kit::lineEdit(this, "Edit1");
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("备份"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("选择路径"));
    BitBtn3 = Kit::button(this, "BitBtn3", QStringLiteral("取消"));

    auto* row = new QHBoxLayout;
    row->addWidget(Kit::caption(this, QStringLiteral("备份路径：")));
    row->addWidget(Edit1, 1);
    auto* root = new QVBoxLayout(this);
    root->addWidget(heading(this, QStringLiteral("数据备份")));
    root->addLayout(row);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2, BitBtn3}));
    resize(420, 150);

    Kit::onClick(BitBtn1, this, &TbackupForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TbackupForm::BitBtn2Click);
    Kit::onClick(BitBtn3, this, &QDialog::reject);
}

void TbackupForm::prepare()
{
    // Done each time the dialog is opened, before the folder is offered. A path chosen last time
    // is not kept.
    DataFolder::makePrivate(defaultBackupFolder());
    Edit1->setText(defaultBackupFolder());
}

void TbackupForm::BitBtn2Click()
{
    selctdirectoryForm->prepare(Edit1->text());
    // Cancelling leaves the path as it was.
    if (Modal::run(selctdirectoryForm) == QDialog::Accepted)
        Edit1->setText(selctdirectoryForm->selectedPath());
}

void TbackupForm::BitBtn1Click()
{
    // The file name is fixed, so two backups to one folder have the same target: D:/bak gives
    // D:/bak/kelv.qxb each time.
    const QString target = Edit1->text() + QStringLiteral("/kelv.qxb");
    try {
        // Lives inside the try block, so the progress display is gone before the refusal or the
        // success message appears.
        const ProgressShown progress(QStringLiteral("备份数据"), QStringLiteral("正在备份，请稍候......"));
        // The check of every page runs in the background, standing for the
        // check of the live file too: the backup is its bytes.
        AutoBackup::byHand(kelvraDMForm->mainADOC, target, installSettings().key, Clock::now(),
                           &kelvraDMForm->fileCheck, [target](const QString& verdict) {
                               // The verdict can come after this method has returned and the
                               // dialog has closed, so target is captured by value and nothing of
                               // the form is used. fileCheck belongs to the data module for the
                               // same reason: the check must not depend on the dialog.
                               Messages::error(QStringLiteral("这次备份没有成功：备份文件 %1 没有通过检查（%2）。"
                                                              "它是数据库文件的副本，数据库文件可能已损坏，"
                                                              "请尽快用最近的备份恢复数据（系统维护→数据恢复）。")
                                                   .arg(QDir::toNativeSeparators(target), verdict));
                           });
    } catch (const Maintenance::Refused& e) {
        // Only a refusal is handled here; other exceptions go on to the caller. The dialog stays
        // open with the path focused, so another folder can be tried.
        Messages::error(e.text());
        Edit1->setFocus();
        return;
    }
    // byHand has returned without a refusal, but the page check may still be running and can
    // report a bad file after this message.
    Messages::warning(QStringLiteral("恭喜，您已经备份数据成功！"));
    accept();
}
