/*
 * Enters or changes one leave period of a student, with that student's earlier leaves on a second
 * tab. The caller runs prepareNew() or prepareChange() first; both go through reset(), which fixes
 * the student or leaves the choice to the picker panel. m_number holds the number the displayed
 * name belongs to, and saving is refused when the number box no longer agrees with it.
 * BitBtn1Click() saves in a transaction and refreshes the screen that OpenMode names.
 */
#include "screens/reminders/xyqjs.h"

#include "widgets/entermoves.h"
#include "app/forms.h"
#include "app/login.h"
#include "app/panel.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "screens/reminders/xyqj.h"
#include "screens/students/studentpicker.h"
#include "rules/students/studentrules.h"

#include <QDateEdit>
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
constexpr int kHistoryWidths[] = {0, 80, 80, 80, 200};
Dataset& history() { return kelvraDMForm->ADOQ_xyqj; }
} // namespace

TxyqjsForm::TxyqjsForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xyqjsForm"));
    setWindowTitle(QStringLiteral("学员请假"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* student = new QGroupBox(QStringLiteral("学员信息"), this);
    Edit1 = Kit::lineEdit(student, "Edit1");
    SpeedButton1 = Kit::findButton(student, "SpeedButton1", QStringLiteral("查找学员"));
    Label7 = Kit::valueLabel(student, "Label7");
    Label7->setMinimumWidth(120);
    auto* sl = new QHBoxLayout(student);
    sl->addWidget(new QLabel(QStringLiteral("学员编号："), student));
    sl->addWidget(Edit1);
    sl->addWidget(SpeedButton1);
    sl->addSpacing(16);
    sl->addWidget(new QLabel(QStringLiteral("学员姓名："), student));
    sl->addWidget(Label7, 1);

    PageControl1 = new QTabWidget(this);
    auto* entry = new QWidget(PageControl1);
    DateEdit1 = Kit::dateEdit(entry, "DateEdit1");
    DateEdit2 = Kit::dateEdit(entry, "DateEdit2");
    Label8 = Kit::valueLabel(entry, "Label8");
    Edit2 = Kit::lineEdit(entry, "Edit2");
    auto* el = new QGridLayout(entry);
    el->addWidget(new QLabel(QStringLiteral("开始时间："), entry), 0, 0, Qt::AlignRight);
    el->addWidget(DateEdit1, 0, 1);
    el->addWidget(new QLabel(QStringLiteral("结束时间："), entry), 0, 2, Qt::AlignRight);
    el->addWidget(DateEdit2, 0, 3);
    el->addWidget(new QLabel(QStringLiteral("请假天数："), entry), 1, 0, Qt::AlignRight);
    el->addWidget(Label8, 1, 1);
    el->addWidget(new QLabel(QStringLiteral("备注信息："), entry), 2, 0, Qt::AlignRight);
    el->addWidget(Edit2, 2, 1, 1, 3);
    el->setRowStretch(3, 1);
    PageControl1->addTab(entry, QStringLiteral("请假登记内容"));
    DBGrid1 = Kit::grid(PageControl1, "DBGrid1", &history(), kHistoryWidths);
    PageControl1->addTab(DBGrid1, QStringLiteral("学员请假记录"));

    Kit::saveExitButtons(this, BitBtn1, BitBtn2);

    auto* root = new QVBoxLayout(this);
    root->addWidget(student);
    root->addWidget(PageControl1, 1);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    resize(470, 320);

    Panel2 = new StudentPicker(this, "Panel2", "DBGrid2", "BitBtn3", "BitBtn4");
    // The picker creates these widgets itself; the members only point at them, so that the signals
    // can be wired below like those of the form's own controls.
    DBGrid2 = Panel2->grid;
    Edit4 = Panel2->edit;
    BitBtn3 = Panel2->pick;
    BitBtn4 = Panel2->quit;
    Panel2->setNumberBox(Edit1);

    EnterMovesFocus::install({Edit1, DateEdit1, DateEdit2, Edit2});
    Kit::takesChinese({Edit1, Edit2, Edit4});
    Kit::on(SpeedButton1, &QToolButton::clicked, this, &TxyqjsForm::SpeedButton1Click);
    Kit::on(DateEdit1, &QDateEdit::dateChanged, this, &TxyqjsForm::DateEdit1Change);
    Kit::on(DateEdit2, &QDateEdit::dateChanged, this, &TxyqjsForm::DateEdit1Change);
    Kit::onClick(BitBtn1, this, &TxyqjsForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, [this] { reject(); });
    Kit::on(Edit4, &QLineEdit::textChanged, this, &TxyqjsForm::Edit4Change);
    Kit::onClick(BitBtn3, this, &TxyqjsForm::BitBtn3Click);
    Kit::onClick(BitBtn4, this, &TxyqjsForm::BitBtn4Click);
    Kit::on(DBGrid2, &DBGrid::dblClick, this, &TxyqjsForm::DBGrid2DblClick);
}

// Common start of both prepare methods. With a student given, the number box is locked, the search
// button hidden and the history opened; with null the fields are emptied and the history closed
// until a student is picked.
void TxyqjsForm::reset(int openMode, const Leaves::Student* s)
{
    OpenMode = openMode;
    m_number = s ? s->number : QString();
    Edit1->setText(m_number);
    Edit1->setEnabled(!s);
    Label7->setText(s ? s->name : QString());
    ContactPhone = s ? s->phone : QString();
    DocumentNo = s ? s->documentNo : QString();
    SpeedButton1->setVisible(!s);
    if (s)
        showHistory(s->number);
    else
        history().close();
    Panel2->close();
    PageControl1->setCurrentIndex(0);
}

void TxyqjsForm::prepareNew(int openMode, const Leaves::Student* student)
{
    reset(openMode, student);
    IsNew = 1;
    LeaveNo = 0;
    Edit2->clear();
    DateEdit1->setDate(Clock::today());
    // A new leave is proposed from today to the same weekday a week later; the user can change
    // both dates.
    DateEdit2->setDate(Clock::today().addDays(7));
    // Called directly because setDate() emits dateChanged only when the date differs. If the boxes
    // already hold these dates, the day count would otherwise not be worked out again.
    DateEdit1Change();
    (student ? DateEdit1 : static_cast<QWidget*>(Edit1))->setFocus();
}

void TxyqjsForm::prepareChange(int openMode, const Leaves::Student& student, qint64 leaveNo, const Leaves::Period& period)
{
    reset(openMode, &student);
    IsNew = 0;
    // Keeps the number of the record being changed; BitBtn1Click() hands it to the save as long as
    // IsNew is 0.
    LeaveNo = leaveNo;
    Edit2->setText(period.remark);
    DateEdit1->setDate(period.start);
    DateEdit2->setDate(period.end);
    DateEdit1Change();
    DateEdit1->setFocus();
}

void TxyqjsForm::showHistory(const QString& number) { history().reopen({{QStringLiteral("xybh"), number}}); }

// Both date boxes are wired to this slot, so the day count follows a change of either end.
void TxyqjsForm::DateEdit1Change() { Label8->setText(Leaves::dayCount(DateEdit1->date(), DateEdit2->date())); }

void TxyqjsForm::SpeedButton1Click() { Panel2->open(); }

void TxyqjsForm::Edit4Change() { Panel2->applyFilter(); }

void TxyqjsForm::BitBtn4Click() { Panel2->close(); }

void TxyqjsForm::DBGrid2DblClick() { BitBtn3Click(); }

// Takes over the picked student. m_number and the number box are set to the same value, which is
// what the check in BitBtn1Click() compares later.
void TxyqjsForm::BitBtn3Click()
{
    if (!Panel2->hasRow())
        return;
    m_number = Panel2->number();
    showHistory(m_number);
    Edit1->setText(m_number);
    Label7->setText(Panel2->name());
    Dataset& s = kelvraDMForm->ADOQ_xybhxx;
    // The phone and document number are read by a separate query on the picked number, because
    // they are stored with the leave.
    s.reopen({{QStringLiteral("xybh"), m_number}});
    if (!s.isEmpty()) {
        ContactPhone = StudentRules::contactPhone(s.asString(QStringLiteral("移动电话")),
                                                  s.asString(QStringLiteral("固定电话")));
        DocumentNo = s.asString(QStringLiteral("证件号码"));
    }
    Panel2->close();
    DateEdit1->setFocus();
}

void TxyqjsForm::BitBtn1Click()
{
    const QString number = Edit1->text().trimmed();
    // A number that was only typed has no name beside it, and one edited after picking differs
    // from m_number. If 1001 was picked and the box now reads 1002, the save stops here, so a
    // leave cannot combine one student's number with another's name.
    if (Label7->text().isEmpty() || number != m_number) {
        Messages::warning(QStringLiteral("请首先选择请假学员！"));
        Edit1->setFocus();
        return;
    }
    // Equal dates pass, so a leave may start and end on the same day.
    if (DateEdit1->date() > DateEdit2->date()) {
        Messages::warning(QStringLiteral("开始时间不能大于结束时间！"));
        DateEdit1->setFocus();
        return;
    }
    // The save and the refresh run inside one transaction, and the dialog is accepted only after
    // that call has returned.
    kelvraDMForm->mainADOC.transaction([&] {
        // A new leave is passed with number 0, a changed one with its own number.
        Leaves::save({number, Label7->text(), ContactPhone, DocumentNo},
                     {DateEdit1->date(), DateEdit2->date(), Edit2->text()}, IsNew ? 0 : LeaveNo, LoginForm->OperatorName);
        // Mode 1 reloads the leave list and mode 2 the student panel, the latter for the saved
        // number only. With another mode nothing is refreshed.
        if (OpenMode == 1)
            xyqjForm->refreshList();
        else if (OpenMode == 2)
            studentPanel()->refreshLeave(number);
    });
    accept();
}

// Saving, leaving and closing the window all end here, so the history and the picker panel are
// closed in each case.
void TxyqjsForm::done(int result)
{
    history().close();
    Panel2->close();
    QDialog::done(result);
}
