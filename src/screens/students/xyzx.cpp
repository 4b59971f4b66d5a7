/*
 * A small fixed-size dialog that switches a student between two statuses. The opener calls
 * prepare() before showing it, which stores the student's number, fills the read-only labels and
 * ticks the likely action. Saving writes the status that belongs to the ticked button and accepts
 * the dialog; leaving by the other button rejects it and writes nothing.
 */
#include "screens/students/xyzx.h"

#include "data/kelvradm.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "rules/students/rosterrules.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TxyzxForm::TxyzxForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"xyzxForm"_s);
    setWindowTitle(u"学员注销"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* info = new QGroupBox(u"学员信息"_s, this);
    Label5 = Kit::valueLabel(info, "Label5");
    Label6 = Kit::valueLabel(info, "Label6");
    Label7 = Kit::valueLabel(info, "Label7");
    Label8 = Kit::valueLabel(info, "Label8");
    auto* form = new QFormLayout(info);
    form->addRow(u"学员姓名："_s, Label5);
    form->addRow(u"证件号码："_s, Label6);
    form->addRow(u"学员状态："_s, Label7);
    form->addRow(u"入学时间："_s, Label8);

    auto* choice = new QGroupBox(u"操作"_s, this);
    RadioButton1 = Kit::radioButton(choice, "RadioButton1", u"注销"_s);
    RadioButton2 = Kit::radioButton(choice, "RadioButton2", u"撤销注销"_s);
    auto* radios = new QHBoxLayout(choice);
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);

    Kit::saveExitButtons(this, BitBtn1, BitBtn2);
    auto* root = new QVBoxLayout(this);
    root->addWidget(info);
    root->addWidget(choice);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    resize(320, 240);

    Kit::onClick(BitBtn1, this, &TxyzxForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
}

// The status decides which action is offered first: 正常 ticks 注销, and any other text, an empty one
// included, ticks 撤销注销. The operator can still choose the other one. Both buttons are cleared
// first, so a choice left from an earlier use of the dialog does not carry over.
void TxyzxForm::prepare(const QString& number, const QString& name, const QString& idNumber, const QString& status,
                        const QString& enrolled)
{
    Number = number;
    Label5->setText(name);
    Label6->setText(idNumber);
    Label7->setText(status);
    Label8->setText(enrolled);
    // Radio buttons of one group cannot be all unticked while exclusive.
    RadioButton1->setAutoExclusive(false);
    RadioButton1->setChecked(false);
    RadioButton2->setChecked(false);
    RadioButton1->setAutoExclusive(true);
    (status == u"正常"_s ? RadioButton1 : RadioButton2)->setChecked(true);
}

void TxyzxForm::BitBtn1Click()
{
    Database& db = kelvraDMForm->mainADOC;
    // Only the ticked button counts here; the status shown in Label7 is not compared, so saving
    // can write the status the student already has.
    if (RadioButton1->isChecked()) {
        RosterRules::setStatus(db, Number, u"已毕业"_s);
        Messages::warning(u"学员注销成功！"_s);
    } else {
        RosterRules::setStatus(db, Number, u"正常"_s);
        Messages::warning(u"学员撤销注销成功！"_s);
    }
    // Comes after the write and the message, so an accepted result tells the opener that the
    // status was set.
    accept();
}
