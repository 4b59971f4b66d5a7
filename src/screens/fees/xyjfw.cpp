/*
 * Takes a repayment from the student panel's current student, who can't be changed in this dialog.
 * prepare() reads the student's figures once and spreads them over the labels, the summary line
 * and the proposed amount, then opens the payment history. Saving takes number and name back from
 * the labels, books the repayment and has the panel reload its payments and money. The history
 * uses ADOQ_xyjf, which TxyjfsForm shows as well, so it is reopened in prepare() for this student
 * and closed in done().
 */
#include "screens/fees/xyjfw.h"

#include "app/forms.h"
#include "app/login.h"
#include "app/panel.h"
#include "data/kelvradm.h"
#include "rules/fees/receipts.h"
#include "widgets/formkit.h"
#include "widgets/modal.h"
#include "widgets/moneyedit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kWidths[] = {120, 60, 60, 60, 70, 170};
// 优惠后应收…元，实际收款…元，欠款…元, as the panel shows it too.
QString summary(const Payments::Figures& f)
{
    // For 1000 due after discount, 800 received and 200 owing, the three values fill %1, %2 and %3
    // in that order. They are passed in one arg() call, which replaces all markers in a single
    // pass.
    return QStringLiteral("优惠后应收%1元，实际收款%2元，欠款%3元")
        .arg(f.due.toString(), f.received.toString(), f.debt.toString());
}
} // namespace

TxyjfWForm::TxyjfWForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xyjfWForm"));
    setWindowTitle(QStringLiteral("学员交费"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    auto* student = new QGroupBox(QStringLiteral("学员信息"), this);
    Label7 = Kit::valueLabel(student, "Label7", Qt::red);
    Label8 = Kit::valueLabel(student, "Label8", Qt::red);
    Label9 = Kit::valueLabel(student, "Label9");
    Label10 = Kit::valueLabel(student, "Label10", Qt::red);
    auto* s = new QGridLayout(student);
    const QList<QPair<QString, QLabel*>> cells = {{QStringLiteral("学员编号："), Label7},
                                                  {QStringLiteral("学员姓名："), Label8},
                                                  {QStringLiteral("已付金额："), Label9},
                                                  {QStringLiteral("欠款金额："), Label10}};
    // Each pair takes two grid columns in one row: the third, with i = 2, has its caption in
    // column 4 and its value in column 5. Only the value columns stretch.
    for (int i = 0; i < cells.size(); ++i) {
        s->addWidget(new QLabel(cells[i].first, student), 0, i * 2, Qt::AlignRight);
        s->addWidget(cells[i].second, 0, i * 2 + 1);
        s->setColumnStretch(i * 2 + 1, 1);
    }

    auto* history = new QGroupBox(QStringLiteral("学员交费情况"), this);
    DBGrid1 = Kit::grid(history, "DBGrid1", &kelvraDMForm->ADOQ_xyjf, kWidths, GridVariant::A);
    Label11 = Kit::valueLabel(history, "Label11", Qt::red);
    Label11->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    CurrencyEdit1 = Kit::moneyEdit(history, "CurrencyEdit1");
    CurrencyEdit1->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16px;"));
    CurrencyEdit1->setMinimumWidth(110);
    Edit1 = Kit::lineEdit(history, "Edit1");
    ComboBox1 = Kit::comboBox(history, "ComboBox1", Receipts::methods());
    auto* pay = new QHBoxLayout;
    pay->addWidget(Kit::caption(history, QStringLiteral("交费金额：")));
    pay->addWidget(CurrencyEdit1);
    pay->addWidget(Kit::caption(history, QStringLiteral("交费方式：")));
    pay->addWidget(ComboBox1);
    pay->addWidget(Kit::caption(history, QStringLiteral("交费备注：")));
    pay->addWidget(Edit1, 1);
    auto* h = new QVBoxLayout(history);
    h->addWidget(DBGrid1, 1);
    h->addWidget(Label11);
    h->addLayout(pay);

    Kit::saveExitButtons(this, BitBtn1, BitBtn2);
    auto* root = new QVBoxLayout(this);
    root->addWidget(student);
    root->addWidget(history, 1);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    setFixedSize(612, 359);

    Kit::takesChinese({Edit1});
    Kit::onClick(BitBtn1, this, &TxyjfWForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TxyjfWForm::BitBtn2Click);
}

// Has to run before each showing, since BitBtn1Click has no other source for the student than the
// labels set here. Amount, remark and payment method are reset too, because the dialog object is
// reused.
void TxyjfWForm::prepare(const QString& number, const QString& name)
{
    const Payments::Figures f = Payments::figures(number);
    Label7->setText(number);
    Label8->setText(name);
    Label9->setText(f.received.toString());
    Label10->setText(f.debt.toString());
    Label11->setText(summary(f));
    // The whole debt is proposed.
    CurrencyEdit1->setValue(f.debt);
    Edit1->clear();
    ComboBox1->setCurrentIndex(0);
    kelvraDMForm->ADOQ_xyjf.reopen({{QStringLiteral("xybh"), number}});
}

void TxyjfWForm::BitBtn1Click()
{
    const QString number = Label7->text();
    // If repay() throws, Booked is never built, so the dialog isn't closed by it and the refreshes
    // are skipped.
    Receipts::repay(number, Label8->text(), CurrencyEdit1->value(), Edit1->text(), ComboBox1->currentText(),
                    LoginForm->OperatorName);
    // Booked: the dialog closes even if the refresh fails, so it can't be booked twice.
    const Modal::Booked booked(this, BitBtn1);
    // The panel shows the payments and the money figures separately, and a repayment changes both,
    // hence two calls for the same number.
    studentPanel()->refreshPayments(number);
    studentPanel()->refreshMoney(number);
}

void TxyjfWForm::BitBtn2Click() { reject(); }

void TxyjfWForm::done(int result)
{
    // Runs after a save and after a cancel alike, since QDialog passes both through done().
    kelvraDMForm->ADOQ_xyjf.close();
    QDialog::done(result);
}
