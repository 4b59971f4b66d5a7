/*
 * Gives a student a new card number. The dialog shows who the student is, takes the new number and
 * leaves the check and the change itself to RosterRules::renumberStudent. prepare must run before
 * each opening, because the old number is held only in Label11, where BitBtn1Click reads it back.
 * A refused number keeps the dialog open; success accepts it with the new number in NewNumber.
 */
#include "screens/students/xyhk.h"

#include "widgets/entermoves.h"
#include "data/kelvradm.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "rules/students/rosterrules.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TxyhkForm::TxyhkForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"xyhkForm"_s);
    setWindowTitle(u"学员换卡"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* info = new QGroupBox(u"学员信息"_s, this);
    Label7 = Kit::valueLabel(info, "Label7");
    Label8 = Kit::valueLabel(info, "Label8");
    Label9 = Kit::valueLabel(info, "Label9");
    Label10 = Kit::valueLabel(info, "Label10");
    auto* form = new QFormLayout(info);
    form->addRow(u"学员姓名："_s, Label7);
    form->addRow(u"证件号码："_s, Label8);
    form->addRow(u"学员状态："_s, Label9);
    form->addRow(u"入学时间："_s, Label10);

    auto* card = new QGroupBox(u"换卡"_s, this);
    Label11 = Kit::valueLabel(card, "Label11", Qt::red);
    Edit1 = Kit::digitsEdit(card, "Edit1");
    auto* cardForm = new QFormLayout(card);
    cardForm->addRow(u"原始卡号："_s, Label11);
    cardForm->addRow(u"新卡号："_s, Edit1);

    Kit::saveExitButtons(this, BitBtn1, BitBtn2);
    auto* root = new QVBoxLayout(this);
    root->addWidget(info);
    root->addWidget(card);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    resize(320, 280);

    EnterMovesFocus::install({Edit1});
    Kit::onClick(BitBtn1, this, &TxyhkForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
}

// The same dialog serves one student after another, so NewNumber is emptied with the box: a result
// left from an earlier student can't pass for this one's.
void TxyhkForm::prepare(const QString& number, const QString& name, const QString& idNumber, const QString& status,
                        const QString& enrolled)
{
    Label7->setText(name);
    Label8->setText(idNumber);
    Label9->setText(status);
    Label10->setText(enrolled);
    Label11->setText(number);
    Edit1->clear();
    NewNumber.clear();
    Edit1->setFocus();
}

void TxyhkForm::BitBtn1Click()
{
    const QString fresh = Edit1->text().trimmed();
    switch (RosterRules::renumberStudent(kelvraDMForm->mainADOC, Label11->text(), fresh)) {
    case RosterRules::Renumber::EmptyNumber:
        Messages::error(u"学员编号不能为空！"_s);
        Edit1->setFocus();
        return;
    case RosterRules::Renumber::NumberTaken:
        Messages::error(u"该学员编号已存在，请重新输入！"_s);
        Edit1->setFocus();
        return;
    // NewNumber is filled before accept, since the opener reads it as soon as the modal run
    // reports Accepted.
    case RosterRules::Renumber::Done:
        NewNumber = fresh;
        accept();
        return;
    }
}
