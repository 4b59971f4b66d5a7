/*
 * Takes the courses, amounts, remark and method of a batch payment and books them for the students
 * ticked in the chooser. prepare() must run before the dialog is shown, since it fills the shared
 * pick list ADODS_xzkc and resets the figures. Grid clicks and changes in the money boxes pass to
 * SaleFigures, which works the labels out again from the ticked rows. Saving checks the amounts
 * and makes one BatchPayment::pay() call; closing releases the pick list.
 */
#include "screens/fees/pljf.h"

#include "app/forms.h"
#include "app/login.h"
#include "data/kelvradm.h"
#include "rules/fees/batchpayment.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "widgets/moneyedit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kWidths[] = {55, 55, 110, 65, 65, 50, 50, 50, 250};

QLabel* tallyLabel(QWidget* parent, const char* name)
{
    QLabel* l = Kit::valueLabel(parent, name, Qt::blue);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

TpljfForm::TpljfForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pljfForm"));
    setWindowTitle(QStringLiteral("批量交费"));
    resize(632, 396);

    Label1 = Kit::valueLabel(this, "Label1", Qt::red);
    Label1->setText(QStringLiteral("共选择了0位学员"));
    auto* group = new QGroupBox(QStringLiteral("在下边列表中打勾选择交费的课程"), this);
    DBGrid1 = Kit::grid(group, "DBGrid1", &kelvraDMForm->ADODS_xzkc, kWidths, GridVariant::C);
    Label4 = tallyLabel(group, "Label4");
    Label5 = tallyLabel(group, "Label5");
    CurrencyEdit1 = Kit::moneyEdit(group, "CurrencyEdit1");
    CurrencyEdit2 = Kit::moneyEdit(group, "CurrencyEdit2");
    Label6 = Kit::valueLabel(group, "Label6", Qt::red);
    Edit1 = Kit::lineEdit(group, "Edit1");
    auto* sums = new QGridLayout;
    sums->addWidget(Label4, 0, 0);
    sums->addWidget(Label5, 0, 1);
    sums->addWidget(Kit::caption(group, QStringLiteral("优惠金额：")), 0, 2);
    sums->addWidget(CurrencyEdit1, 0, 3);
    sums->addWidget(Kit::caption(group, QStringLiteral("实收金额：")), 0, 4);
    sums->addWidget(CurrencyEdit2, 0, 5);
    sums->addWidget(Label6, 1, 0, 1, 2);
    sums->addWidget(Kit::caption(group, QStringLiteral("交费备注：")), 1, 2);
    sums->addWidget(Edit1, 1, 3, 1, 3);
    ComboBox1 = Kit::comboBox(group, "ComboBox1", Receipts::methods());
    sums->addWidget(Kit::caption(group, QStringLiteral("交费方式：")), 2, 2);
    sums->addWidget(ComboBox1, 2, 3);
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addWidget(DBGrid1, 1);
    inGroup->addLayout(sums);

    Kit::saveExitButtons(this, BitBtn1, BitBtn2);

    auto* root = new QVBoxLayout(this);
    root->addWidget(Label1);
    root->addWidget(group, 1);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));

    Kit::takesChinese({Edit1});
    connect(DBGrid1, &DBGrid::cellClicked, this,
            [this](int, const QString&, bool tick) { Kit::guarded([&] { DBGrid1CellClick(tick); }); });
    Kit::on(CurrencyEdit1, &QLineEdit::textChanged, this, &TpljfForm::CurrencyEdit1Change);
    Kit::on(CurrencyEdit2, &QLineEdit::textChanged, this, &TpljfForm::CurrencyEdit2Change);
    // Until here m_figures holds null pointers, while the change handlers connected above already
    // use it. No money box may be given a value between those connections and this line.
    m_figures = SaleFigures(Label4, Label5, Label6, CurrencyEdit1, CurrencyEdit2);
    Kit::onClick(BitBtn1, this, &TpljfForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TpljfForm::BitBtn2Click);
    // QDialog emits finished after a save as well as after a cancel, so the pick list is closed in
    // both cases.
    Kit::on(this, &QDialog::finished, this, &TpljfForm::FormClose);
}

void TpljfForm::prepare(int students)
{
    Enrolment::fillPickList();
    Label1->setText(QStringLiteral("共选择了%1位学员").arg(students));
    Edit1->clear();
    ComboBox1->setCurrentIndex(0);
    // Follows the refill because reset() counts the rows; run earlier, the labels would describe
    // the previous pick list.
    m_figures.reset();
}

Enrolment::Tally TpljfForm::tally() const { return m_figures.tally(); }

void TpljfForm::DBGrid1CellClick(bool tickColumn) { m_figures.tick(tickColumn); }

void TpljfForm::CurrencyEdit1Change()
{
    // While the typed discount is not a valid amount, the received and owing figures stay at their
    // last values.
    if (!CurrencyEdit1->isValid())
        return;
    m_figures.discountChanged();
}

void TpljfForm::CurrencyEdit2Change()
{
    // The owing figure is worked out from both boxes, so one unreadable amount is enough to leave
    // the label alone.
    if (CurrencyEdit1->isValid() && CurrencyEdit2->isValid())
        m_figures.showOwing();
}

void TpljfForm::BitBtn1Click()
{
    // Every student gets these amounts: none is written unless both are money.
    for (MoneyEdit* box : {CurrencyEdit1, CurrencyEdit2}) {
        // The discount is looked at first, then the received amount, and the focus goes to the
        // first box that fails.
        if (!box->isValid()) {
            Messages::error(QStringLiteral("请输入正确的金额！"));
            box->setFocus();
            return;
        }
    }
    // The same tally serves the discount check and the booking, so the total that was checked is
    // the total passed on.
    const Enrolment::Tally sold = tally();
    // discountRefusal() returns the message to show; an empty text means the discount is accepted.
    if (const QString refusal = sold.discountRefusal(CurrencyEdit1->value()); !refusal.isEmpty()) {
        Messages::error(refusal);
        CurrencyEdit1->setFocus();
        return;
    }
    // If this throws, the lines below are not reached: the save button is not switched off and no
    // success message appears.
    BatchPayment::pay(BatchPayment::tickedStudents(), Enrolment::ticked(kelvraDMForm->ADODS_xzkc), sold.total,
                      CurrencyEdit1->value(), CurrencyEdit2->value(), Edit1->text(), LoginForm->OperatorName,
                      ComboBox1->currentText());
    // Booked: 保存 is off under the message and the dialog closes whatever
    // comes after, so it can't be booked twice.
    const Modal::Booked booked(this, BitBtn1);
    kelvraDMForm->ADODS_tmpjfmd.first();
    Messages::warning(QStringLiteral("学员批量交费成功！"));
}

void TpljfForm::BitBtn2Click() { reject(); }

void TpljfForm::FormClose()
{
    Dataset& pick = kelvraDMForm->ADODS_xzkc;
    pick.closeFiltered();
}
