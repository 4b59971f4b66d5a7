/*
 * Runs one refund from choosing the student to the saved record. A prepare method or the picker
 * fills the course list; the ticks live in its rows, and count, total and difference are worked
 * out from those rows again after a change. Saving happens in one transaction and closes the
 * dialog on success. The datasets belong to kelvraDMForm and outlive the dialog, so a prepare
 * method has to run before it is shown, and done() closes the course list and payments afterwards.
 */
#include "screens/fees/xytf.h"

#include "widgets/entermoves.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/panel.h"
#include "app/permission.h"
#include "data/kelvradm.h"
#include "rules/fees/refunds.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "widgets/moneyedit.h"
#include "screens/students/studentpicker.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kCourseWidths[] = {55, 55, 110, 65, 65, 50, 50, 50, 250, 0};
constexpr int kPaymentWidths[] = {120, 60, 60, 60, 70, 200};
// Looked up at the call, not stored at program start, so kelvraDMForm need not exist until the
// dialog is constructed.
Dataset& courseList() { return kelvraDMForm->ADODS_tbkc; }
Dataset& payments() { return kelvraDMForm->ADOQ_xyjf; }
} // namespace

TxytfForm::TxytfForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xytfForm"));
    setWindowTitle(QStringLiteral("学员退费"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* student = new QGroupBox(QStringLiteral("学员信息"), this);
    Edit1 = Kit::lineEdit(student, "Edit1");
    SpeedButton1 = Kit::findButton(student, "SpeedButton1", QStringLiteral("查找学员"));
    Label6 = Kit::valueLabel(student, "Label6");
    Label7 = Kit::valueLabel(student, "Label7");
    Label6->setMinimumWidth(100);
    Label7->setMinimumWidth(90);
    auto* sl = new QHBoxLayout(student);
    sl->addWidget(new QLabel(QStringLiteral("学员编号："), student));
    sl->addWidget(Edit1);
    sl->addWidget(SpeedButton1);
    sl->addSpacing(12);
    sl->addWidget(new QLabel(QStringLiteral("学员姓名："), student));
    sl->addWidget(Label6);
    sl->addWidget(new QLabel(QStringLiteral("入学时间："), student));
    sl->addWidget(Label7);
    sl->addStretch();

    auto* courses = new QGroupBox(QStringLiteral("在下边列表中打勾选择退费的课程"), this);
    PageControl1 = new QTabWidget(courses);
    DBGrid1 = Kit::grid(PageControl1, "DBGrid1", &courseList(), kCourseWidths, GridVariant::C);
    DBGrid2 = Kit::grid(PageControl1, "DBGrid2", &payments(), kPaymentWidths);
    PageControl1->addTab(DBGrid1, QStringLiteral("该学员所退报课程"));
    PageControl1->addTab(DBGrid2, QStringLiteral("该会员交费记录"));
    Label4 = new QLabel(courses);
    Label5 = new QLabel(courses);
    for (QLabel* l : {Label4, Label5}) {
        l->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
        l->setMinimumWidth(110);
    }
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5->setObjectName(QStringLiteral("Label5"));
    CurrencyEdit1 = Kit::moneyEdit(courses, "CurrencyEdit1");
    CurrencyEdit1->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Label17 = Kit::valueLabel(courses, "Label17", Qt::red);
    Label17->setMinimumWidth(100);
    Edit2 = Kit::lineEdit(courses, "Edit2");
    auto* figures = new QHBoxLayout;
    figures->addWidget(Label4);
    figures->addWidget(Label5);
    figures->addWidget(new QLabel(QStringLiteral("实退金额："), courses));
    figures->addWidget(CurrencyEdit1);
    figures->addWidget(Label17);
    figures->addStretch();
    // The remark has a line of its own: beside the figures it had what they left.
    auto* remark = new QHBoxLayout;
    remark->addWidget(new QLabel(QStringLiteral("退费备注："), courses));
    remark->addWidget(Edit2, 1);
    auto* cl = new QVBoxLayout(courses);
    cl->addWidget(PageControl1, 1);
    cl->addLayout(figures);
    cl->addLayout(remark);

    // Sets both button pointers, so it must come before buttonRow() and the connections below.
    Kit::saveExitButtons(this, BitBtn1, BitBtn2);

    auto* root = new QVBoxLayout(this);
    root->addWidget(student);
    root->addWidget(courses, 1);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    resize(672, 406);

    // The four pointers below refer to the picker's own widgets, not to a second set; their
    // signals are handled by this form.
    Panel2 = new StudentPicker(this, "Panel2", "DBGrid3", "BitBtn3", "BitBtn4");
    DBGrid3 = Panel2->grid;
    Edit4 = Panel2->edit;
    BitBtn3 = Panel2->pick;
    BitBtn4 = Panel2->quit;
    Panel2->setNumberBox(Edit1);

    EnterMovesFocus::install({Edit1, CurrencyEdit1, Edit2});
    Kit::takesChinese({Edit1, Edit2, Edit4});
    connect(DBGrid1, &DBGrid::cellClicked, this,
            [this](int, const QString&, bool tickColumn) { Kit::guarded([&] { DBGrid1CellClick(tickColumn); }); });
    Kit::on(CurrencyEdit1, &QLineEdit::textChanged, this, &TxytfForm::CurrencyEdit1Change);
    Kit::onClick(BitBtn1, this, &TxytfForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, [this] { reject(); });
    Kit::on(SpeedButton1, &QToolButton::clicked, this, &TxytfForm::SpeedButton1Click);
    Kit::on(Edit4, &QLineEdit::textChanged, this, &TxytfForm::Edit4Change);
    Kit::onClick(BitBtn3, this, &TxytfForm::BitBtn3Click);
    Kit::onClick(BitBtn4, this, &TxytfForm::BitBtn4Click);
    Kit::on(DBGrid3, &DBGrid::dblClick, this, &TxytfForm::DBGrid3DblClick);
}

// Counted from the rows at the call, so there is no running total that could drift from the ticks.
Enrolment::Tally TxytfForm::tally() const { return Enrolment::tally(courseList()); }

// Clears remark and amount after the course list was refilled. The signal is blocked because
// showFigures() works out the difference itself, once, when the amount is already zero.
void TxytfForm::resetFigures()
{
    Edit2->clear();
    CurrencyEdit1->blockSignals(true);
    CurrencyEdit1->setValue(Money());
    CurrencyEdit1->blockSignals(false);
    showFigures();
}

void TxytfForm::showFigures()
{
    Label4->setText(tally().countText());
    Label5->setText(tally().totalText());
    CurrencyEdit1Change();
}

void TxytfForm::showPayments(const QString& number) { payments().reopen({{QStringLiteral("xybh"), number}}); }

// OpenMode 2 makes a save refresh the student panel as well. The number box is disabled and the
// picker button hidden, so the student stays the one passed in and m_number keeps matching Edit1.
void TxytfForm::prepareForStudent(const QString& number, const QString& name, const QString& enrolled)
{
    Refunds::fillFromEnrolments(courseList(), kelvraDMForm->ADOQ_xykc);
    showPayments(number);
    m_number = number;
    Edit1->setText(number);
    Label6->setText(name);
    Label7->setText(enrolled);
    resetFigures();
    Edit1->setEnabled(false);
    SpeedButton1->hide();
    Panel2->close();
    OpenMode = 2;
    PageControl1->setCurrentIndex(0);
}

// With m_number and the name label empty, BitBtn1Click refuses to save until a student is picked.
// Courses ticked before that are lost, as picking replaces the catalogue rows with the student's
// enrolments.
void TxytfForm::prepareForPicking()
{
    Refunds::fillFromCatalogue(courseList());
    payments().close();
    m_number.clear();
    Edit1->clear();
    Label6->clear();
    Label7->clear();
    resetFigures();
    Edit1->setEnabled(true);
    SpeedButton1->show();
    Panel2->close();
    OpenMode = 1;
    PageControl1->setCurrentIndex(0);
}

void TxytfForm::openFromRecords()
{
    if (!PermissionGate(QStringLiteral("学员退费")))
        return;
    prepareForPicking();
    Modal::run(this);
}

void TxytfForm::DBGrid1CellClick(bool tickColumn)
{
    if (!tickColumn || !Enrolment::toggleCurrent(courseList()))
        return;
    // The proposed refund is the full fee of the ticked courses.
    CurrencyEdit1->blockSignals(true);
    // Overwrites an amount typed earlier. With 800 and 500 ticked it proposes 1300; if the
    // operator enters 1000 and then ticks a course of 200, the amount becomes 1500 and the
    // difference 0.
    CurrencyEdit1->setValue(tally().total);
    CurrencyEdit1->blockSignals(false);
    showFigures();
}

void TxytfForm::CurrencyEdit1Change()
{
    // A half-typed amount ("-", "1.") leaves the difference as it was.
    if (!CurrencyEdit1->isValid())
        return;
    // Fees less refund: 1300 ticked and 1000 paid back shows 300. Paying back more than the fees
    // shows a negative difference.
    Label17->setText(QStringLiteral("差额：") + (tally().total - CurrencyEdit1->value()).toShortString()
                     + QStringLiteral("元"));
}

void TxytfForm::BitBtn1Click()
{
    const QString number = Edit1->text().trimmed();
    // A number typed over the picked one is not the student named.
    if (Label6->text().isEmpty() || number != m_number) {
        Messages::warning(QStringLiteral("请首先选择退费学员！"));
        Edit1->setFocus();
        return;
    }
    // Ticks and amounts are read before the transaction starts, so the save works on one fixed set
    // of values.
    const QList<qint64> withdrawn = Refunds::tickedEnrolments(courseList());
    const Money feeTotal = tally().total;
    const Money paidBack = CurrencyEdit1->value();
    QString refusal;
    try {
        kelvraDMForm->mainADOC.transaction([&] {
            // An empty result means saved; otherwise it is the text to show the operator. A
            // refusal is an ordinary return, not an exception, so it passes the catch below and is
            // handled after the transaction.
            refusal = Refunds::save(number, Label6->text(), withdrawn, feeTotal, paidBack, Edit2->text(),
                                    LoginForm->OperatorName);
            // Refreshed inside the transaction, so a failure here undoes the refund too. In mode 1
            // the dialog was not opened from the panel, and it is left alone.
            if (refusal.isEmpty() && OpenMode == 2) {
                studentPanel()->refreshPayments(number);
                studentPanel()->refreshMoney(number);
            }
        });
    } catch (...) {
        // The panel's money labels show the file again, not the undone refund.
        if (OpenMode == 2)
            studentPanel()->refreshMoney(number);
        // Passed on so that the caller learns of the failure; accept() is not reached and the
        // entries stay in the dialog.
        throw;
    }
    if (!refusal.isEmpty()) {
        // Withdrawn meanwhile at another desk: the list shows what is left.
        Messages::warning(refusal);
        Dataset& enrolments = kelvraDMForm->ADOQ_xykc;
        // The enrolments must be read again before the fill, which takes the course list from
        // them. The old ticks go with the old rows, hence the reset; the dialog stays open for
        // another try.
        enrolments.reopen({{QStringLiteral("xybh"), number}});
        Refunds::fillFromEnrolments(courseList(), enrolments);
        resetFigures();
        return;
    }
    accept();
}

void TxytfForm::SpeedButton1Click() { Panel2->open(); }

void TxytfForm::Edit4Change() { Panel2->applyFilter(); }

void TxytfForm::BitBtn4Click() { Panel2->close(); }

void TxytfForm::DBGrid3DblClick() { BitBtn3Click(); }

// Takes the picker's current row as the student. The enrolments are checked before the form is
// touched, so a student without courses leaves the earlier student in place and the picker open
// for another choice.
void TxytfForm::BitBtn3Click()
{
    if (!Panel2->hasRow())
        return;
    const QString number = Panel2->number();
    const QString name = Panel2->name();
    const QString enrolled = Panel2->enrolled();
    Dataset& enrolments = kelvraDMForm->ADOQ_xykc;
    enrolments.reopen({{QStringLiteral("xybh"), number}});
    if (enrolments.isEmpty()) {
        Messages::warning(QStringLiteral("该学员未选择任何学习课程，不能退费！"));
        return;
    }
    Refunds::fillFromEnrolments(courseList(), enrolments);
    showPayments(number);
    // Set together with the number box and the name. BitBtn1Click compares m_number with the box,
    // so a later edit of the number blocks the save until a student is picked again.
    m_number = number;
    Edit1->setText(number);
    Label6->setText(name);
    Label7->setText(enrolled);
    resetFigures();
    Panel2->close();
}

// Accept, reject and the window's close button end here, so the datasets are closed whichever way
// the dialog ends. Contents do not carry over; the next opening needs a prepare method.
void TxytfForm::done(int result)
{
    courseList().close();
    payments().close();
    Panel2->close();
    QDialog::done(result);
}
