/*
 * Edits the school's own details and keeps its name on show in the main window. prepare loads the
 * boxes from the stored record, and done writes them back, so the dialog needs no save button.
 * setSchoolName spreads the name both after a save and through readSchoolName, which the restore
 * screen calls once the database has been replaced.
 */
#include "screens/admin/userinfo.h"

#include "rules/admin/schoolinfo.h"
#include "widgets/entermoves.h"
#include "app/forms.h"
#include "app/main.h"
#include "widgets/formkit.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TuserinfoForm::TuserinfoForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("userinfoForm"));
    setWindowTitle(QStringLiteral("用户信息设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    auto* heading = new QLabel(QStringLiteral("本软件用户信息"), this);
    QFont f = heading->font();
    f.setPixelSize(16);
    f.setBold(true);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);
    Edit1 = Kit::lineEdit(this, "Edit1");
    Edit2 = Kit::lineEdit(this, "Edit2");
    Edit3 = Kit::lineEdit(this, "Edit3");
    Edit4 = Kit::lineEdit(this, "Edit4");
    Edit5 = Kit::lineEdit(this, "Edit5");
    setStyleSheet(QStringLiteral("QLineEdit:focus { background: aqua; color: blue; }"
                                 "QLineEdit { color: black; }"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名称："), Edit1);
    form->addRow(QStringLiteral("联系地址："), Edit2);
    form->addRow(QStringLiteral("联系电话："), Edit3);
    form->addRow(QStringLiteral("邮政编码："), Edit4);
    form->addRow(QStringLiteral("Email："), Edit5);
    auto* root = new QVBoxLayout(this);
    root->addWidget(heading);
    root->addLayout(form);
    resize(380, 220);

    EnterMovesFocus::install({Edit1, Edit2, Edit3, Edit4, Edit5});
    Kit::takesChinese({Edit1, Edit2, Edit3, Edit4, Edit5});
}

// The kept name, the window title and the status panel change together here so that they agree.
// mainForm must already exist.
void TuserinfoForm::setSchoolName(const QString& name)
{
    SchoolName = name;
    mainForm->setWindowTitle(QStringLiteral("朔岚培训学校管理系统2.5版     用户名称：") + name);
    mainForm->setStatusPanel(2, QStringLiteral(" 本软件使用单位：") + name);
}

void TuserinfoForm::readSchoolName() { setSchoolName(readSchoolInfo().name); }

// Has to run before each showing: done saves whatever the boxes hold, so unfilled boxes would
// overwrite the stored details with empty text.
void TuserinfoForm::prepare()
{
    const SchoolInfo s = readSchoolInfo();
    Edit1->setText(s.name);
    Edit2->setText(s.address);
    Edit3->setText(s.phone);
    Edit4->setText(s.postcode);
    Edit5->setText(s.email);
    Edit1->setFocus();
}

// QDialog brings accept, reject, Escape and the window's close button here, so leaving by Escape
// saves too.
void TuserinfoForm::done(int r)
{
    // However the screen is closed, what the boxes hold is saved.
    Kit::guarded([this] {
        const SchoolInfo s{Edit1->text().trimmed(), Edit2->text().trimmed(), Edit3->text().trimmed(),
                           Edit4->text().trimmed(), Edit5->text().trimmed()};
        // Saving comes first: if it throws, the main window keeps the old name.
        saveSchoolInfo(s);
        setSchoolName(s.name);
    });
    // The base call does the actual closing; without it this override would leave the dialog open.
    QDialog::done(r);
}
