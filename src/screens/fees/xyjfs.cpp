/*
 * Runs the payment dialog for one student: a sale of ticked courses on the first tab, a repayment
 * of debt on the second. The three openers end in prepare(), which fills the pick list, clears the
 * inputs and fixes whether another student may be chosen. showStudent() ties name, history and
 * debt to one number, kept in m_student. Clicks and edits on the first tab go through m_figures;
 * saving reads its tally, books the sale or repayment and closes the dialog. The data sets live in
 * the shared data module, so done() closes them however the dialog ends.
 */
#include "screens/fees/xyjfs.h"

#include "app/forms.h"
#include "app/login.h"
#include "app/panel.h"
#include "app/permission.h"
#include "core/values.h"
#include "data/kelvradm.h"
#include "rules/fees/receipts.h"
#include "screens/fees/sfreport.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "widgets/moneyedit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kCourseWidths[] = {55, 55, 110, 65, 65, 50, 50, 50, 250};
constexpr int kHistoryWidths[] = {120, 60, 60, 60, 70, 200};
using Kit::caption;
QString yuan(Money m) { return m.toString() + QStringLiteral("元"); }
} // namespace

TxyjfsForm::TxyjfsForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xyjfsForm"));
    setWindowTitle(QStringLiteral("学员交费"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    // 学员信息
    auto* student = new QGroupBox(QStringLiteral("学员信息"), this);
    Edit1 = Kit::lineEdit(student, "Edit1");
    SpeedButton1 = Kit::findButton(student, "SpeedButton1", QStringLiteral("查找学员"));
    Label11 = Kit::valueLabel(student, "Label11");
    Label12 = Kit::valueLabel(student, "Label12");
    auto* s = new QHBoxLayout(student);
    s->addWidget(caption(student, QStringLiteral("学员编号：")));
    s->addWidget(Edit1);
    s->addWidget(SpeedButton1);
    s->addSpacing(16);
    s->addWidget(caption(student, QStringLiteral("学员姓名：")));
    s->addWidget(Label11, 1);
    s->addWidget(caption(student, QStringLiteral("入学时间：")));
    s->addWidget(Label12, 1);

    const QString bigRed = QStringLiteral("color: red; font-weight: bold; font-size: 16px;");
    const QString boldBlue = QStringLiteral("color: blue; font-weight: bold;");
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // 选择课程并交费
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    // Bound to the same data set that BitBtn1Click hands to Enrolment::ticked(), so the courses
    // sold are the ones ticked in this grid.
    DBGrid1 = Kit::grid(TabSheet1, "DBGrid1", &kelvraDMForm->ADODS_xzkc, kCourseWidths, GridVariant::C);
    Label4 = Kit::valueLabel(TabSheet1, "Label4");
    Label5 = Kit::valueLabel(TabSheet1, "Label5");
    Label6 = Kit::valueLabel(TabSheet1, "Label6", Qt::red);
    for (QLabel* l : {Label4, Label5})
        l->setStyleSheet(boldBlue);
    CurrencyEdit1 = Kit::moneyEdit(TabSheet1, "CurrencyEdit1");
    CurrencyEdit2 = Kit::moneyEdit(TabSheet1, "CurrencyEdit2");
    Edit2 = Kit::lineEdit(TabSheet1, "Edit2");
    auto* discount = caption(TabSheet1, QStringLiteral("优惠金额："));
    discount->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto* sums = new QGridLayout;
    sums->addWidget(Label4, 0, 0);
    sums->addWidget(Label5, 0, 1);
    sums->addWidget(discount, 0, 2, Qt::AlignRight);
    sums->addWidget(CurrencyEdit1, 0, 3);
    sums->addWidget(caption(TabSheet1, QStringLiteral("实收金额：")), 0, 4, Qt::AlignRight);
    sums->addWidget(CurrencyEdit2, 0, 5);
    sums->addWidget(Label6, 1, 0, 1, 2);
    sums->addWidget(caption(TabSheet1, QStringLiteral("交费备注：")), 1, 2, Qt::AlignRight);
    sums->addWidget(Edit2, 1, 3, 1, 3);
    auto* t1 = new QVBoxLayout(TabSheet1);
    t1->addWidget(DBGrid1, 1);
    t1->addLayout(sums);
    PageControl1->addTab(TabSheet1, QStringLiteral("选择课程并交费"));

    // 学员还款
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* strip = new QLabel(QStringLiteral("学员交费记录"), TabSheet2);
    strip->setAlignment(Qt::AlignCenter);
    strip->setStyleSheet(QStringLiteral("background: palette(mid); color: white; font-weight: bold;"));
    DBGrid2 = Kit::grid(TabSheet2, "DBGrid2", &kelvraDMForm->ADOQ_xyjf, kHistoryWidths, GridVariant::B);
    Label7 = Kit::valueLabel(TabSheet2, "Label7");
    Label8 = Kit::valueLabel(TabSheet2, "Label8", Qt::red);
    CurrencyEdit3 = Kit::moneyEdit(TabSheet2, "CurrencyEdit3");
    Edit3 = Kit::lineEdit(TabSheet2, "Edit3");
    auto* repay = new QGridLayout;
    repay->addWidget(Label7, 0, 0, 1, 2);
    repay->addWidget(Label8, 0, 2, 1, 2);
    repay->addWidget(caption(TabSheet2, QStringLiteral("还款金额：")), 1, 0);
    repay->addWidget(CurrencyEdit3, 1, 1);
    repay->addWidget(caption(TabSheet2, QStringLiteral("交费备注：")), 1, 2);
    repay->addWidget(Edit3, 1, 3);
    repay->setColumnStretch(3, 1);
    auto* t2 = new QVBoxLayout(TabSheet2);
    t2->addWidget(strip);
    t2->addWidget(DBGrid2, 1);
    t2->addLayout(repay);
    PageControl1->addTab(TabSheet2, QStringLiteral("学员还款"));

    for (MoneyEdit* m : {CurrencyEdit1, CurrencyEdit2, CurrencyEdit3}) {
        m->setStyleSheet(bigRed);
        m->setMinimumWidth(110);
    }

    CheckBox1 = Kit::checkBox(this, "CheckBox1", QStringLiteral("是否打印交费单"));
    ComboBox1 = Kit::comboBox(this, "ComboBox1", Receipts::methods());
    Kit::saveExitButtons(this, BitBtn1, BitBtn2);

    auto* root = new QVBoxLayout(this);
    root->addWidget(student);
    root->addWidget(PageControl1, 1);
    root->addLayout(
        Kit::buttonRow({BitBtn1, BitBtn2}, {caption(this, QStringLiteral("交费方式：")), ComboBox1, CheckBox1}));

    // The picker lies over the dialog, below the number box.
    Panel2 = new StudentPicker(this, "Panel2", "DBGrid3", "BitBtn3", "BitBtn4", StudentPicker::Placement::BelowNumberBox);
    Panel2->setNumberBox(Edit1);
    // The picker creates and owns these parts. The members are only second names for them, so that
    // the slots below can be connected like those of the other widgets.
    DBGrid3 = Panel2->grid;
    Edit4 = Panel2->edit;
    BitBtn3 = Panel2->pick;
    BitBtn4 = Panel2->quit;

    setFixedSize(672, 407);
    Kit::takesChinese({Edit1, Edit2, Edit3, Edit4});

    // cellClicked carries arguments of which only the tick column flag matters here, so a lambda
    // drops the rest and calls the handler inside Kit::guarded itself.
    connect(DBGrid1, &DBGrid::cellClicked, this,
            [this](int, const QString&, bool tickColumn) { Kit::guarded([&] { DBGrid1CellClick(tickColumn); }); });
    Kit::on(CurrencyEdit1, &QLineEdit::textChanged, this, &TxyjfsForm::CurrencyEdit1Change);
    Kit::on(CurrencyEdit2, &QLineEdit::textChanged, this, &TxyjfsForm::CurrencyEdit2Change);
    // Takes pointers to the labels and money boxes, so it can only be set up after they have been
    // created. tally() and the three change handlers of the first tab all rely on it.
    m_figures = SaleFigures(Label4, Label5, Label6, CurrencyEdit1, CurrencyEdit2);
    Kit::onClick(BitBtn1, this, &TxyjfsForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TxyjfsForm::BitBtn2Click);
    Kit::on(SpeedButton1, &QToolButton::clicked, this, &TxyjfsForm::SpeedButton1Click);
    Kit::on(Edit4, &QLineEdit::textChanged, this, &TxyjfsForm::Edit4Change);
    Kit::onClick(BitBtn3, this, &TxyjfsForm::BitBtn3Click);
    Kit::on(DBGrid3, &DBGrid::rowDoubleClicked, this, &TxyjfsForm::DBGrid3DblClick);
    Kit::onClick(BitBtn4, this, &TxyjfsForm::BitBtn4Click);
}

bool TxyjfsForm::prepareFromRecords()
{
    // The gate comes before prepare(), so a refusal leaves the dialog's fields and data sets
    // untouched.
    if (!PermissionGate(QStringLiteral("学员交费")))
        return false;
    prepare(1, QString(), QString(), QString());
    return true;
}

bool TxyjfsForm::prepareFromRoster(const Dataset& roster)
{
    // Checked before the gate: with a closed or empty roster there is no student to read, and the
    // call returns false without asking for the right.
    if (!roster.isOpen() || roster.isEmpty())
        return false;
    if (!PermissionGate(QStringLiteral("学员交费")))
        return false;
    const QDateTime enrolled = roster.asDateTime(QStringLiteral("入学时间"));
    prepare(2, roster.asString(QStringLiteral("学员编号")), roster.asString(QStringLiteral("学员姓名")),
            Values::dateText(enrolled.date()));
    return true;
}

void TxyjfsForm::prepareFromPanel(const QString& number, const QString& name, const QString& enrolled)
{
    prepare(3, number, name, enrolled);
}

// Brings the dialog to its starting state for one opener. Mode 1 starts with no student and lets
// the user pick one; modes 2 and 3 come with a student who can't be changed. The dialog object is
// reused, so every input left over from the last payment has to be reset here.
void TxyjfsForm::prepare(int mode, const QString& number, const QString& name, const QString& enrolled)
{
    Enrolment::fillPickList();
    Edit2->clear();
    Edit3->clear();
    m_figures.reset();
    if (mode == 1) {
        // showStudent() returns early on an empty number, before it touches the history, the money
        // labels or the repayment box. Those are therefore set by hand in the lines that follow,
        // or they would still show the previous student's figures.
        showStudent(QString(), QString(), QString());
        kelvraDMForm->ADOQ_xyjf.reopen({{QStringLiteral("xybh"), sentinelStudent()}});
        Label7->setText(QStringLiteral("已付金额："));
        Label8->setText(QStringLiteral("欠款金额："));
        CurrencyEdit3->setValue(Money());
    } else {
        showStudent(number, name, enrolled);
    }
    OpenMode = mode;
    // Only mode 1 may change the student. In the other modes the number box is locked and the find
    // button hidden, so m_student keeps the number that the opener passed.
    SpeedButton1->setVisible(mode == 1);
    Edit1->setEnabled(mode == 1);
    CheckBox1->setChecked(false);
    ComboBox1->setCurrentIndex(0);
    Panel2->close();
    PageControl1->setCurrentIndex(0);
}

// The student the payment is for, with their history and money figures.
void TxyjfsForm::showStudent(const QString& number, const QString& name, const QString& enrolled)
{
    Edit1->setText(number);
    Label11->setText(name);
    Label12->setText(enrolled);
    // Set together with the name, so that BitBtn1Click can tell whether the number box was edited
    // after the student was chosen.
    m_student = number;
    if (number.isEmpty())
        return;
    kelvraDMForm->ADOQ_xyjf.reopen({{QStringLiteral("xybh"), number}});
    const Payments::Figures f = Payments::figures(number);
    Label7->setText(QStringLiteral("已付金额：") + yuan(f.received));
    Label8->setText(QStringLiteral("欠款金额：") + yuan(f.debt));
    // Proposes the whole debt: a student owing 200 gets 200 in the box, and saving on the second
    // tab without a change repays all of it.
    CurrencyEdit3->setValue(f.debt);
}

Enrolment::Tally TxyjfsForm::tally() const { return m_figures.tally(); }

void TxyjfsForm::DBGrid1CellClick(bool tickColumn) { m_figures.tick(tickColumn); }

void TxyjfsForm::CurrencyEdit1Change() { m_figures.discountChanged(); }

void TxyjfsForm::CurrencyEdit2Change() { m_figures.showOwing(); }

void TxyjfsForm::BitBtn1Click()
{
    // The number box stays open for typing after a pick: money is taken only
    // for the student whose name is shown.
    const QString number = Edit1->text().trimmed();
    // If 1001 was picked and 1002 typed over it, the label still has the name of 1001, the numbers
    // differ and nothing is booked. The test for an empty name is needed too: before any pick the
    // box and m_student are both empty and would compare equal.
    if (Label11->text().isEmpty() || number != m_student) {
        Messages::warning(QStringLiteral("请首先选择交费学员！"));
        Edit1->setFocus();
        return;
    }
    const QString name = Label11->text();
    const QString operatorName = LoginForm->OperatorName;
    // The tab in front at the moment of saving decides what is booked. Input on the other tab is
    // ignored.
    const bool sale = PageControl1->currentWidget() == TabSheet1;
    const Enrolment::Tally sold = tally();
    const Money discount = CurrencyEdit1->value();
    const Money received = CurrencyEdit2->value();
    // The refusal is worked out for either tab but stops only a sale, so a discount left on the
    // first tab doesn't block a repayment on the second.
    if (const QString refusal = sold.discountRefusal(discount); sale && !refusal.isEmpty()) {
        Messages::error(refusal);
        CurrencyEdit1->setFocus();
        return;
    }
    const QString method = ComboBox1->currentText();
    // Both rules return a receipt, so the steps below are shared. If either throws, control leaves
    // before Booked is built, and the dialog isn't closed as though the money had been taken.
    const Receipts::Receipt receipt = sale ? Enrolment::sell(number, name, Enrolment::ticked(kelvraDMForm->ADODS_xzkc),
                                                             sold.total, discount, received, Edit2->text(),
                                                             operatorName, method)
                                           : Receipts::repay(number, name, CurrencyEdit3->value(), Edit3->text(),
                                                             method, operatorName);
    // The money is booked: 保存 is off under the receipt and the dialog
    // closes whatever the receipt or the refresh run into.
    const Modal::Booked booked(this, BitBtn1);
    if (sale && CheckBox1->isChecked())
        sfreportForm->printReceipt(receipt);
    // Only mode 3 starts from the student panel, whose course list has to show the courses just
    // sold. For the other modes nothing is refreshed here.
    if (OpenMode == 3)
        studentPanel()->refreshCourses(number);
}

void TxyjfsForm::BitBtn2Click() { reject(); }

void TxyjfsForm::SpeedButton1Click() { Panel2->open(); }

void TxyjfsForm::Edit4Change() { Panel2->applyFilter(); }

void TxyjfsForm::BitBtn3Click()
{
    // With no row under the cursor, for instance when the filter matches nobody, the picker stays
    // open and the current student is kept.
    if (!Panel2->hasRow())
        return;
    // Passes all three values from the same picker row, which also moves m_student on to the new
    // number. The remarks are cleared afterwards because they were typed for the student shown
    // before.
    showStudent(Panel2->number(), Panel2->name(), Panel2->enrolled());
    Edit2->clear();
    Edit3->clear();
    // The ticks stay, and so do the count and total that show them.
    m_figures.reset();
    BitBtn4Click();
}

void TxyjfsForm::DBGrid3DblClick() { BitBtn3Click(); }

void TxyjfsForm::BitBtn4Click() { Panel2->close(); }

// Closes the data sets that the two grids show, along with ADODS_tmpjfkc. They are shared through
// the data module and would otherwise stay open after the dialog has gone; prepare() fills or
// reopens what the next use needs.
void TxyjfsForm::closeWork()
{
    TkelvraDMForm& dm = *kelvraDMForm;
    dm.ADODS_xzkc.close();
    dm.ADOQ_xyjf.close();
    Panel2->close();
    dm.ADODS_tmpjfkc.close();
}

// QDialog's accept() and reject() both end here, as do Esc and the window's close button through
// reject(), so the cleanup needs no second place. It runs before the base call, so the data sets
// are already closed when finished() is emitted.
void TxyjfsForm::done(int result)
{
    closeWork();
    QDialog::done(result);
}
