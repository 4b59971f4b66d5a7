/*
 * Runs the login window and the hand-over to the main window. The constructor already asks
 * Operators for the names, so their source must be ready when the forms are created. BitBtn1Click
 * lets LoginCheck judge the entry, records the operator, swaps the windows and queues the slower
 * checks until the main window has been painted. The login window is then hidden, not destroyed:
 * closing it later, from here or from the main window, ends the program through closeEvent().
 */
#include "login.h"

#include "screens/admin/databackup.h"
#include "screens/admin/userinfo.h"
#include "app/forms.h"
#include "app/logincheck.h"
#include "app/main.h"
#include "app/startup.h"
#include "data/kelvradm.h"
#include "rules/admin/audit.h"
#include "rules/admin/operators.h"
#include "rules/admin/settings.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "screens/reminders/mrtx.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TLoginForm::TLoginForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("欢迎使用朔岚培训学校管理系统"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    auto* banner = new QLabel(QStringLiteral("朔岚培训学校管理系统"), this);
    QFont bf = banner->font();
    bf.setPixelSize(22);
    bf.setBold(true);
    banner->setFont(bf);
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet(QStringLiteral("color:#1f4e8c; padding:10px;"));

    ComboBox1 = Kit::comboBox(this, "ComboBox1");
    Edit1 = Kit::passwordEdit(this, "Edit1");
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("用户登陆"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("关闭系统"));
    // Enter in the password box logs in.
    BitBtn1->setDefault(true);
    // The text is composed once, from the install settings; the label starts hidden until
    // showPasswordHint() decides.
    Label3 = new QLabel(
        QStringLiteral("系统超级用户初始密码为\"%1\"，请更改此密码。").arg(installSettings().initialPassword), this);
    Label3->setStyleSheet(QStringLiteral("color:#b00000;"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作人员："), ComboBox1);
    form->addRow(QStringLiteral("用户密码："), Edit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* root = new QVBoxLayout(this);
    root->addWidget(banner);
    root->addLayout(form);
    root->addLayout(buttons);
    root->addWidget(Label3);
    setFixedSize(380, 220);

    Kit::onClick(BitBtn1, this, &TLoginForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TLoginForm::BitBtn2Click);
    // activated reports a choice made by the user, not an index set by code, so fillOperators()
    // does not move the focus to the password box.
    Kit::on(ComboBox1, &QComboBox::activated, this, &TLoginForm::ComboBox1Select);
    fillOperators();
}

void TLoginForm::fillOperators()
{
    ComboBox1->clear();
    ComboBox1->addItems(Operators::names());
    // With no operators the index is -1 and OperatorName becomes empty; otherwise the first name
    // is preselected.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    OperatorName = ComboBox1->currentText();
}

void TLoginForm::showPasswordHint() { Label3->setVisible(Operators::superuserHasInitialPassword()); }

void TLoginForm::ComboBox1Select()
{
    OperatorName = ComboBox1->currentText();
    Edit1->setFocus();
}

namespace {

// The operator hears of damage at once, with the backup to bring back.
void checkTheFile()
{
    // The file's pages; a server looks after its own.
    if (kelvraDMForm->mainADOC.isServer())
        return;
    // Taken now and captured by value, so the callback does not depend on this function's locals
    // when the verdict arrives.
    const QString path = kelvraDMForm->mainADOC.path();
    kelvraDMForm->fileCheck.start(kelvraDMForm->mainADOC, installSettings().key, [path](const QString& verdict) {
        // Looked up inside the callback, so the message speaks of the backup present when the
        // verdict comes, not the one present at login.
        const QFileInfo backup(QDir(defaultBackupFolder()).filePath(QStringLiteral("kelv.qxb")));
        QString restore = QStringLiteral(
                              "备份文件夹 %1 中没有备份文件，请尽快找出最近的备份恢复数据（系统维护→数据恢复）。")
                              .arg(QDir::toNativeSeparators(backup.path()));
        if (backup.isFile())
            restore = QStringLiteral("请尽快用最近的备份 %1（%2 备份）恢复数据（系统维护→数据恢复）。")
                          .arg(QDir::toNativeSeparators(backup.filePath()),
                               backup.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        Messages::error(
            QStringLiteral("数据库文件 %1 已损坏（%2）。%3").arg(QDir::toNativeSeparators(path), verdict, restore));
    });
}

} // namespace

void TLoginForm::BitBtn1Click()
{
    // Read again because the list can change without ComboBox1Select running: a refusal for an
    // unknown operator sets the index to -1.
    OperatorName = ComboBox1->currentText();
    if (!LoginCheck::passes(OperatorName, ComboBox1, Edit1))
        return;
    // Audit learns the operator before the main window opens, so the steps below run with the name
    // already recorded.
    Audit::setLoggedIn(OperatorName);
    // This window lives on while hidden, so the password must not stay in its box.
    Edit1->clear();
    closeSplash();
    hide();

    // The school's name is kept on the school information screen.
    userinfoForm->readSchoolName();
    mainForm->setStatusPanel(1, QStringLiteral(" 操作人员：") + OperatorName);
    mainForm->showMaximized();
    // The operator sees the main window first, then what a login tells: the
    // file check's first step derives a key, and the daily reminder reads
    // the whole roster.
    Startup::afterFirstPaint(mainForm, [] {
        checkTheFile();
        AutomaticBackup::tellLastFailure();
        mrtxForm->runAtLogin();
    });
}

// Goes through closeEvent(), so the button and the close box share one way out.
void TLoginForm::BitBtn2Click() { close(); }

// Esc does not end the program; the close box and 关闭系统 do.
void TLoginForm::reject() {}

void TLoginForm::closeEvent(QCloseEvent* e)
{
    // Closing the login window ends the program.
    e->accept();
    // TmainForm also ends up here, since close() sends the event to a hidden window too. It has
    // closed the connection by then and endProgram() does so again, so closeConnection() has to
    // bear a second call.
    endProgram();
}
