// The student panel of the main window: lookup, picker, study record.
#include "main.h"

#include "app/forms.h"
#include "app/permission.h"
#include "core/values.h"
#include "data/kelvradm.h"
#include "rules/fees/payments.h"
#include "rules/reminders/renewals.h"
#include "rules/students/registration.h"
#include "rules/students/studentrules.h"
#include "screens/attendance/xyskdj.h"
#include "screens/fees/xyjfs.h"
#include "screens/fees/xyjfw.h"
#include "screens/fees/xytf.h"
#include "screens/reminders/xyqjs.h"
#include "screens/reminders/zjtx.h"
#include "screens/students/photo.h"
#include "screens/students/xyxxlr.h"
#include "screens/students/xyxxqkreport.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The panel grids by position; 0 hides the key column.
constexpr int kCourseWidths[] = {55, 90, 35, 65, 65, 35, 250, 0};
constexpr int kCheckinWidths[] = {30, 90, 120};
constexpr int kPaymentWidths[] = {120, 60, 60, 60, 60, 70, 200};
// The hidden key stays in the query: BitBtn10Click still reads 编号 from the current row by name.
constexpr int kReminderWidths[] = {0, 150, 150, 250};
constexpr int kLeaveWidths[] = {0, 100, 100, 100, 250};

// Wraps Kit's label with a minimum width, so that an empty or short value does not let its column
// in the field grid shrink.
QLabel* valueLabel(QWidget* parent, const char* name, const QColor& colour)
{
    QLabel* l = Kit::valueLabel(parent, name, colour);
    l->setMinimumWidth(90);
    return l;
}

using Kit::button;
using Kit::grid;

// Every per-student query is reopened the same way: on :xybh. Its grid keeps
// its titles centred and its widths through the reopen.
void reopenFor(Dataset& ds, const QString& number) { ds.reopen({{QStringLiteral("xybh"), number}}); }

QString yuan(const Money& m) { return m.toString() + QStringLiteral("元"); }

// A label or memo given the text it already shows is left alone: setting it
// again repaints it and lays the panel out once more.
void showText(QLabel* l, const QString& text)
{
    if (l->text() != text)
        l->setText(text);
}

// Besides the repaint, setPlainText would also reset the cursor and the undo history, so the
// comparison keeps both while the text is unchanged.
void showText(QPlainTextEdit* memo, const QString& text)
{
    if (memo->toPlainText() != text)
        memo->setPlainText(text);
}

// What the course grid marks in red, read with the student's courses; the
// rows' own counters decide, so a check-in shown in the row shows at once.
Renewals::Marker& renewalMarker()
{
    // One marker for the whole program, made on first use. It is returned by reference because
    // refreshCourses replaces it, while courseRowColour, a free function without a form pointer,
    // reads it.
    static Renewals::Marker m;
    return m;
}

// Row colour callback of DBGrid1. It takes the row's remaining lessons and the highest remaining
// count among all rows of the same course, and lets the marker decide on both. An invalid QColor
// means the row is not marked.
QColor courseRowColour(int row)
{
    const Dataset& courses = kelvraDMForm->ADOQ_xykcW;
    const int number = courses.fieldIndex(QStringLiteral("课程编号"));
    const int left = courses.fieldIndex(QStringLiteral("次数"));
    // Also reached while the query is closed or has fewer rows than the grid asks for: a missing
    // field or a row past the end gives no colour instead of a bad read.
    if (number < 0 || left < 0 || row >= courses.rowCount())
        return {};
    const QString course = Values::asString(courses.valueAt(row, number));
    const qint64 remaining = Values::asInt(courses.valueAt(row, left));
    // A course can stand in several rows. With 2 and 12 lessons left for the same course, best
    // becomes 12 for both rows, so the marker sees (2, 12) for the first and (12, 12) for the
    // second.
    qint64 best = remaining;
    for (int r = 0; r < courses.rowCount(); ++r)
        if (Values::asString(courses.valueAt(r, number)) == course)
            best = qMax(best, Values::asInt(courses.valueAt(r, left)));
    return renewalMarker().marks(course, remaining, best) ? QColor(Qt::red) : QColor();
}

} // namespace

// Gives other code the main window through the Panel interface, so that it can refresh parts of
// the panel without knowing TmainForm.
Panel* studentPanel() { return mainForm; }

// Creates the widgets, binds the five grids to the data module's datasets and connects the
// handlers. kelvraDMForm must already exist, as it is dereferenced at once. The grids are never
// filled here: later refreshes reopen the datasets they are bound to. The returned widget is a
// child of the window, which therefore deletes it.
QWidget* TmainForm::buildStudentPanel()
{
    TkelvraDMForm& dm = *kelvraDMForm;
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("StudentPanel"));

    Edit1 = Kit::lineEdit(panel, "Edit1");
    Edit1->setToolTip(QStringLiteral("回车键确认学员编号"));
    Edit1->setPlaceholderText(QStringLiteral("输入学员编号后回车"));
    Edit1->setMaximumWidth(160);
    SpeedButton1 = Kit::findButton(panel, "SpeedButton1", QStringLiteral("查询学员"));
    BitBtn1 = button(panel, "BitBtn1", QStringLiteral("浏览学员"));
    BitBtn2 = button(panel, "BitBtn2", QStringLiteral("添加学员"));
    BitBtn3 = button(panel, "BitBtn3", QStringLiteral("修改学员"));
    BitBtn4 = button(panel, "BitBtn4", QStringLiteral("学员照片"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("学员编号："), panel));
    top->addWidget(Edit1);
    top->addWidget(SpeedButton1);
    top->addSpacing(12);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        top->addWidget(b);
    top->addStretch();

    const QColor red(Qt::red), blue(Qt::blue);
    Label13 = valueLabel(panel, "Label13", red);
    Label14 = valueLabel(panel, "Label14", red);
    Label15 = valueLabel(panel, "Label15", blue);
    Label16 = valueLabel(panel, "Label16", blue);
    Label17 = valueLabel(panel, "Label17", blue);
    Label18 = valueLabel(panel, "Label18", blue);
    Label19 = valueLabel(panel, "Label19", blue);
    Label20 = valueLabel(panel, "Label20", red);
    Label21 = valueLabel(panel, "Label21", blue);
    Label22 = valueLabel(panel, "Label22", blue);
    Memo1 = Kit::memo(panel, "Memo1");
    // Shows 备注信息 from the student row. BitBtn15Click saves Memo2 only, so typing here would have
    // nowhere to go.
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setMaximumHeight(48);
    Memo1->setStyleSheet(QStringLiteral("background: palette(button);"));

    QGridLayout* fields = Kit::captionGrid(panel,
                                           {{QStringLiteral("学员编号："), Label13},
                                            {QStringLiteral("学员姓名："), Label14},
                                            {QStringLiteral("学员性别："), Label15},
                                            {QStringLiteral("证件号码："), Label16},
                                            {QStringLiteral("学员状态："), Label17},
                                            {QStringLiteral("入学时间："), Label18},
                                            {QStringLiteral("上课次数："), Label19},
                                            {QStringLiteral("欠费金额："), Label20},
                                            {QStringLiteral("联系电话："), Label21, 2},
                                            {QStringLiteral("联系地址："), Label22, 2},
                                            {QStringLiteral("其它信息："), Memo1, 4, Qt::AlignRight | Qt::AlignTop}},
                                           4);

    PageControl1 = new QTabWidget(panel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // 学员课程管理
    auto* t1 = new QWidget(PageControl1);
    BitBtn5 = button(t1, "BitBtn5", QStringLiteral("增加课程"));
    BitBtn6 = button(t1, "BitBtn6", QStringLiteral("上课登记"));
    DBGrid1 = grid(t1, "DBGrid1", &dm.ADOQ_xykcW, kCourseWidths);
    // The colour is worked out from the dataset's rows when asked for, so it needs no update of
    // its own when the rows change.
    DBGrid1->setRowTextColour(courseRowColour);
    DBGrid2 = grid(t1, "DBGrid2", &dm.ADODS_tmpskdj, kCheckinWidths);
    auto* coursesTab = new QTabWidget(t1);
    coursesTab->addTab(DBGrid1, QStringLiteral("学员所报课程"));
    auto* checkinsTab = new QTabWidget(t1);
    checkinsTab->addTab(DBGrid2, QStringLiteral("学员上课记录"));
    auto* split = new QSplitter(Qt::Horizontal, t1);
    split->addWidget(coursesTab);
    split->addWidget(checkinsTab);
    // The course list has seven visible columns against three for the check-ins, so it gets the
    // larger share of the width.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* left1 = new QVBoxLayout;
    left1->addWidget(BitBtn5);
    left1->addWidget(BitBtn6);
    left1->addStretch();
    auto* l1 = new QHBoxLayout(t1);
    l1->addLayout(left1);
    l1->addWidget(split, 1);
    PageControl1->addTab(t1, QStringLiteral("学员课程管理"));

    // 学员交费管理
    auto* t2 = new QWidget(PageControl1);
    BitBtn7 = button(t2, "BitBtn7", QStringLiteral("学员交费"));
    BitBtn8 = button(t2, "BitBtn8", QStringLiteral("学员退费"));
    // Calls Kit directly, not the wrapper above, so the 90 pixel minimum does not apply. The label
    // sits on the payments tab but is filled by refreshMoney together with Label20.
    Label23 = Kit::valueLabel(t2, "Label23", red);
    Label23->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Label23->setContentsMargins(16, 0, 0, 0);
    DBGrid3 = grid(t2, "DBGrid3", &dm.ADOQ_xyjfW, kPaymentWidths);
    Kit::layOutRowOver(t2, {BitBtn7, BitBtn8, Label23}, DBGrid3);
    PageControl1->addTab(t2, QStringLiteral("学员交费管理"));

    // 学员提醒记录
    auto* t3 = new QWidget(PageControl1);
    BitBtn9 = button(t3, "BitBtn9", QStringLiteral("增加提醒"));
    BitBtn10 = button(t3, "BitBtn10", QStringLiteral("修改提醒"));
    BitBtn11 = button(t3, "BitBtn11", QStringLiteral("删除提醒"));
    DBGrid4 = grid(t3, "DBGrid4", &dm.ADOQ_sjtxW, kReminderWidths);
    Kit::layOutRowOver(t3, {BitBtn9, BitBtn10, BitBtn11}, DBGrid4);
    PageControl1->addTab(t3, QStringLiteral("学员提醒记录"));

    // 学员请假管理
    auto* t4 = new QWidget(PageControl1);
    BitBtn12 = button(t4, "BitBtn12", QStringLiteral("增加请假"));
    BitBtn13 = button(t4, "BitBtn13", QStringLiteral("修改请假"));
    BitBtn14 = button(t4, "BitBtn14", QStringLiteral("删除请假"));
    DBGrid5 = grid(t4, "DBGrid5", &dm.ADOQ_xyqjW, kLeaveWidths);
    Kit::layOutRowOver(t4, {BitBtn12, BitBtn13, BitBtn14}, DBGrid5);
    PageControl1->addTab(t4, QStringLiteral("学员请假管理"));

    // 学习情况记录
    auto* t5 = new QWidget(PageControl1);
    BitBtn15 = button(t5, "BitBtn15", QStringLiteral("保存记录"));
    BitBtn16 = button(t5, "BitBtn16", QStringLiteral("打印记录"));
    Memo2 = Kit::memo(t5, "Memo2");
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Kit::layOutRowOver(t5, {BitBtn15, BitBtn16}, Memo2);
    PageControl1->addTab(t5, QStringLiteral("学习情况记录"));

    auto* root = new QVBoxLayout(panel);
    root->addLayout(top);
    root->addLayout(fields);
    root->addWidget(PageControl1, 1);

    // Despite the handler's name it runs on Return only, not on each key.
    Kit::on(Edit1, &QLineEdit::returnPressed, this, &TmainForm::Edit1KeyPress);
    Kit::onClick(SpeedButton1, this, &TmainForm::SpeedButton1Click);
    Kit::onClick(BitBtn1, this, &TmainForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TmainForm::BitBtn2Click);
    Kit::onClick(BitBtn3, this, &TmainForm::BitBtn3Click);
    Kit::onClick(BitBtn4, this, &TmainForm::BitBtn4Click);
    Kit::onClick(BitBtn5, this, &TmainForm::BitBtn5Click);
    Kit::onClick(BitBtn6, this, &TmainForm::BitBtn6Click);
    Kit::onClick(BitBtn7, this, &TmainForm::BitBtn7Click);
    Kit::onClick(BitBtn8, this, &TmainForm::BitBtn8Click);
    Kit::onClick(BitBtn9, this, &TmainForm::BitBtn9Click);
    Kit::onClick(BitBtn10, this, &TmainForm::BitBtn10Click);
    Kit::onClick(BitBtn11, this, &TmainForm::BitBtn11Click);
    Kit::onClick(BitBtn12, this, &TmainForm::BitBtn12Click);
    Kit::onClick(BitBtn13, this, &TmainForm::BitBtn13Click);
    Kit::onClick(BitBtn14, this, &TmainForm::BitBtn14Click);
    Kit::onClick(BitBtn15, this, &TmainForm::BitBtn15Click);
    Kit::onClick(BitBtn16, this, &TmainForm::BitBtn16Click);
    // Below the last row as on a row: each handler stops on an empty list itself.
    Kit::on(DBGrid1, &DBGrid::dblClick, this, &TmainForm::DBGrid1DblClick);
    Kit::on(DBGrid4, &DBGrid::dblClick, this, &TmainForm::DBGrid4DblClick);
    Kit::on(DBGrid5, &DBGrid::dblClick, this, &TmainForm::DBGrid5DblClick);

    // Must come before takesChinese below, because Edit4 gets its value in buildPicker.
    buildPicker(panel);
    Kit::takesChinese({Edit1, Edit4, Memo2});
    return panel;
}

// Creates the picker and copies the pointers to its parts into the form's own members, so the
// handlers can use them under these names. The parts are the picker's; the members are second
// pointers to the same widgets. Edit1 must exist before this is called.
void TmainForm::buildPicker(QWidget* over)
{
    Panel12 = new StudentPicker(over, "Panel12", "DBGrid7", "BitBtn17", "BitBtn18",
                                StudentPicker::Placement::BelowNumberBox);
    Panel12->setNumberBox(Edit1);
    DBGrid7 = Panel12->grid;
    Edit4 = Panel12->edit;
    BitBtn17 = Panel12->pick;
    BitBtn18 = Panel12->quit;
    Kit::on(Edit4, &QLineEdit::textChanged, this, &TmainForm::Edit4Change);
    Kit::onClick(BitBtn17, this, &TmainForm::BitBtn17Click);
    Kit::onClick(BitBtn18, this, &TmainForm::BitBtn18Click);
    Kit::on(DBGrid7, &DBGrid::rowDoubleClicked, this, &TmainForm::DBGrid7DblClick);
}

// Emptying Label13 is what deselects the student: currentStudent() reads that label, and the
// handlers that need a student stop when it is empty.
void TmainForm::clearPanelTexts()
{
    Memo1->clear();
    Memo2->clear();
    for (QLabel* l : {Label13, Label14, Label15, Label16, Label17, Label18, Label19, Label20, Label21, Label22, Label23})
        l->clear();
}

// Puts the panel into the state without a student. The four queries are reopened on
// sentinelStudent() instead of being closed, so they stay open for the grids and for handlers that
// test isOpen().
void TmainForm::resetStudentPanel()
{
    Edit1->clear();
    clearPanelTexts();
    TkelvraDMForm& dm = *kelvraDMForm;
    for (Dataset* ds : {&dm.ADOQ_xykcW, &dm.ADOQ_xyjfW, &dm.ADOQ_sjtxW, &dm.ADOQ_xyqjW})
        reopenFor(*ds, sentinelStudent());
    // This dataset is a work table filled by fillCheckinHistory, not a query on :xybh, so it still
    // holds the last student's check-ins and has to be emptied. Opening it afresh lets the test
    // below judge its present content.
    dm.ADODS_tmpskdj.close();
    dm.ADODS_tmpskdj.open();
    // Emptying a table that is empty changes nothing, and would still write
    // to the file (and sync it) on every start, before anyone has logged in.
    if (!dm.ADODS_tmpskdj.isEmpty())
        dm.ADODS_tmpskdj.emptyWorkTable();
}

// Needs ADOQ_xybhxx to stand on a row; both callers test isEmpty() first. Label19, Label20 and
// Label23 are not columns of that row and are left to fillActivity.
void TmainForm::fillFromStudentRow()
{
    const Dataset& s = kelvraDMForm->ADOQ_xybhxx;
    showText(Label13, s.asString(QStringLiteral("学员编号")));
    showText(Label14, s.asString(QStringLiteral("学员姓名")));
    showText(Label15, s.asString(QStringLiteral("学员性别")));
    showText(Label16, s.asString(QStringLiteral("证件号码")));
    showText(Label17, s.asString(QStringLiteral("学员状态")));
    const QDateTime enrolled = s.asDateTime(QStringLiteral("入学时间"));
    showText(Label18, Values::dateText(enrolled.date()));
    // StudentRules decides which of the two numbers is shown. The reminder and leave dialogs are
    // later given this label's text, so they get the same number.
    showText(Label21,
             StudentRules::contactPhone(s.asString(QStringLiteral("移动电话")), s.asString(QStringLiteral("固定电话"))));
    showText(Label22, s.asString(QStringLiteral("联系地址")));
    showText(Memo1, s.asString(QStringLiteral("备注信息")));
}

// Both labels are written from one set of figures, so the debt in the field grid and the debt on
// the payments tab cannot differ.
void TmainForm::refreshMoney(const QString& number)
{
    const Payments::Figures f = Payments::figures(number);
    showText(Label20, yuan(f.debt));
    showText(Label23, QStringLiteral("优惠后应收") + yuan(f.due) + QStringLiteral("，实际收款") + yuan(f.received)
                          + QStringLiteral("，欠款") + yuan(f.debt));
}

// Recounts for Label19 alone, without touching the check-in list. A count of 12 shows as 12次.
void TmainForm::refreshAttendanceCount(const QString& number)
{
    showText(Label19, QString::number(StudentRules::attendanceCount(number)) + QStringLiteral("次"));
}

void TmainForm::refreshCourses(const QString& number)
{
    // Replaced before the query is reopened, so that the new rows are coloured by the new marker
    // and not by the one read for the previous contents.
    renewalMarker() = Renewals::marker();
    reopenFor(kelvraDMForm->ADOQ_xykcW, number);
}

// Refills the list only and drops the returned count. After a change of check-ins, Label19 needs
// refreshAttendanceCount as well.
void TmainForm::refreshCheckins(const QString& number)
{
    StudentRules::fillCheckinHistory(kelvraDMForm->ADODS_tmpskdj, number);
}

// Renews the payment rows only; the amounts in Label20 and Label23 come from refreshMoney.
void TmainForm::refreshPayments(const QString& number) { reopenFor(kelvraDMForm->ADOQ_xyjfW, number); }

void TmainForm::refreshReminders(const QString& number) { reopenFor(kelvraDMForm->ADOQ_sjtxW, number); }

void TmainForm::refreshLeave(const QString& number) { reopenFor(kelvraDMForm->ADOQ_xyqjW, number); }

// Loads what belongs to the student apart from the student row itself. Each part depends only on
// the number passed in, not on Label13 or on the row in ADOQ_xybhxx.
void TmainForm::fillActivity(const QString& number)
{
    refreshMoney(number);
    refreshCourses(number);
    // The count is the history's length: the check-ins are read once.
    const int checkins = StudentRules::fillCheckinHistory(kelvraDMForm->ADODS_tmpskdj, number);
    showText(Label19, QString::number(checkins) + QStringLiteral("次"));
    refreshPayments(number);
    refreshReminders(number);
    refreshLeave(number);
    // Set directly, not through showText: the memo then holds the stored record, whatever was
    // typed before, and its undo history starts anew.
    Memo2->setPlainText(StudentRules::studyRecord(number));
}

// Tries the typed text as a number, then the number padded with zeros, and at last as a search
// text for the picker. Only the first two fill the panel here; blank input leaves the panel as it
// is.
void TmainForm::Edit1KeyPress()
{
    const QString typed = Edit1->text().trimmed();
    if (typed.isEmpty())
        return;
    Dataset& s = kelvraDMForm->ADOQ_xybhxx;
    QString number = typed;
    reopenFor(s, number);
    if (s.isEmpty()) {
        // "1" for 0001: the number without the zeros the numbering adds.
        const QString padded = StudentRules::paddedNumber(typed, Registration::numbering().digits);
        // An empty result means there is no padded form to try; s then stays empty from the first
        // attempt and the picker is next.
        if (!padded.isEmpty()) {
            number = padded;
            reopenFor(s, number);
        }
    }
    if (s.isEmpty()) {
        // A name or a part of a number: the picker offers whom it matches.
        Panel12->open(typed);
        // The picker has to be opened first, as only then is it known whether the text matches
        // someone. Without a match it is closed again before the warning appears.
        if (!Panel12->hasRow()) {
            Panel12->close();
            Messages::warning(QStringLiteral("学员编号不存在！"));
        }
        // Leaves in both cases with the previous student still on the panel. If the picker stays
        // open, BitBtn17Click fills the panel once a row is chosen.
        return;
    }
    fillFromStudentRow();
    fillActivity(number);
}

// Starts the picker with the content of the number box, while BitBtn1Click opens it without
// passing a text.
void TmainForm::SpeedButton1Click() { Panel12->open(Edit1->text()); }

void TmainForm::BitBtn1Click() { Panel12->open(); }

// Runs on every change of Edit4, including one made by the program, because textChanged reports
// setText too.
void TmainForm::Edit4Change() { Panel12->applyFilter(); }

void TmainForm::BitBtn18Click() { Panel12->close(); }

// Loads the student before closing the picker, since the number is taken from the picker's current
// row. Without a row the picker stays open.
void TmainForm::BitBtn17Click()
{
    if (!Panel12->hasRow())
        return;
    showStudent(Panel12->number());
    BitBtn18Click();
}

// Loads a student by exact number, without the padding or the picker that Edit1KeyPress falls back
// on. Edit1 itself is not changed.
void TmainForm::showStudent(const QString& number)
{
    Dataset& s = kelvraDMForm->ADOQ_xybhxx;
    reopenFor(s, number);
    // Emptied only where no row fills it: what stays the same is not set again.
    if (s.isEmpty())
        clearPanelTexts();
    else
        fillFromStudentRow();
    // Runs for a number without a row too. Label19, Label20 and Label23 are then written again
    // after the clearing, but Label13 stays empty, so no student counts as selected.
    fillActivity(number);
}

void TmainForm::DBGrid7DblClick() { BitBtn17Click(); }

void TmainForm::BitBtn15Click()
{
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择学员！"));
        Edit1->setFocus();
        return;
    }
    // Saved under the number in Label13, not under what is typed in Edit1, which may already be
    // another student's.
    StudentRules::saveStudyRecord(currentStudent(), Memo2->toPlainText());
    Messages::warning(QStringLiteral("学习情况保存完毕！"));
}

// Fills the report from the widgets, not from the database, so it prints what is on screen,
// including text in Memo2 that has not been saved.
void TmainForm::BitBtn16Click()
{
    TxyxxqkreportForm* r = xyxxqkreportForm;
    const QList<QLabel*> from = {Label13, Label14, Label15, Label16, Label17,
                                 Label18, Label19, Label20, Label21, Label22};
    const QList<ReportLabel*> to = {r->QRLabel17, r->QRLabel18, r->QRLabel19, r->QRLabel20, r->QRLabel21,
                                    r->QRLabel22, r->QRLabel23, r->QRLabel24, r->QRLabel25, r->QRLabel26};
    // The two lists are paired by position and must keep the same length and order: index 3, for
    // example, puts Label16, the 证件号码, into QRLabel20.
    for (int i = 0; i < from.size(); ++i)
        to[i]->setText(from[i]->text());
    r->QRLabel27->setText(Memo1->toPlainText());
    r->QRLabel28->setText(Memo2->toPlainText());
    r->preview();
}

// Shows the order the dialog handlers follow: permission first, then a selected student, then the
// row if one is needed, then prepare, and only then run. The dialog is a shared object, so prepare
// has to set it up for this student before it appears.
void TmainForm::BitBtn9Click()
{
    if (!PermissionGate(QStringLiteral("增加提醒")))
        return;
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择提醒学员！"));
        Edit1->setFocus();
        return;
    }
    zjtxForm->prepareAdd(currentStudent(), Label14->text(), Label21->text(), 2);
    Modal::run(zjtxForm);
}

void TmainForm::BitBtn10Click()
{
    if (!PermissionGate(QStringLiteral("修改提醒")))
        return;
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择提醒学员！"));
        Edit1->setFocus();
        return;
    }
    const Dataset& r = kelvraDMForm->ADOQ_sjtxW;
    // Ends without a message, which also covers a double-click on an empty list, as
    // DBGrid4DblClick comes here.
    if (!r.isOpen() || r.isEmpty())
        return;
    zjtxForm->prepareModify(currentStudent(), Label14->text(), Label21->text(), 2, r.asInt(QStringLiteral("编号")),
                            r.asString(QStringLiteral("提醒类型")), r.asString(QStringLiteral("提醒时间")),
                            r.asString(QStringLiteral("提醒内容")));
    Modal::run(zjtxForm);
}

void TmainForm::BitBtn11Click()
{
    if (!PermissionGate(QStringLiteral("删除提醒")))
        return;
    Dataset& r = kelvraDMForm->ADOQ_sjtxW;
    // No test for a selected student is needed, since the current row alone says what is deleted.
    // Confirmation comes last, so the question appears only when there is a row to delete.
    if (!r.isOpen() || r.isEmpty())
        return;
    if (!Messages::confirm(QStringLiteral("您确定删除本记录吗？"), QStringLiteral("删除")))
        return;
    r.deleteCurrent();
}

void TmainForm::BitBtn2Click()
{
    if (!PermissionGate(QStringLiteral("添加学员")))
        return;
    // The dialog runs only if its preparation succeeds; a false result ends the handler quietly.
    if (xyxxlrForm->prepareAddFromPanel())
        Modal::run(xyxxlrForm);
}

void TmainForm::BitBtn3Click()
{
    if (!PermissionGate(QStringLiteral("修改学员")))
        return;
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择学员！"));
        Edit1->setFocus();
        return;
    }
    if (xyxxlrForm->prepareEditFromPanel(currentStudent()))
        Modal::run(xyxxlrForm);
}

void TmainForm::BitBtn4Click()
{
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择学员！"));
        Edit1->setFocus();
        return;
    }
    Dataset& s = kelvraDMForm->ADOQ_xybhxx;
    // Read again because the query may no longer stand on this student: a failed search in
    // Edit1KeyPress leaves it empty while the labels still show the previous one.
    reopenFor(s, currentStudent());
    // A student row that no longer exists gives an empty path, which goes through the same
    // exists() test as a stored one.
    const QString path = s.isEmpty() ? QString() : s.asString(QStringLiteral("学员照片"));
    if (!TphotoForm::exists(path)) {
        Messages::warning(QStringLiteral("该学员照片不存在！"));
        return;
    }
    if (photoForm->prepare(path, this))
        Modal::run(photoForm);
}

void TmainForm::BitBtn5Click()
{
    if (!PermissionGate(QStringLiteral("增加课程")))
        return;
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择学员！"));
        Edit1->setFocus();
        return;
    }
    // The dialog receives the texts on screen, so the enrolment date arrives as formatted by
    // Values::dateText, not as a date value.
    xyjfsForm->prepareFromPanel(currentStudent(), Label14->text(), Label18->text());
    Modal::run(xyjfsForm);
}

void TmainForm::BitBtn6Click()
{
    if (!PermissionGate(QStringLiteral("上课登记")))
        return;
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择学员！"));
        Edit1->setFocus();
        return;
    }
    const Dataset& courses = kelvraDMForm->ADOQ_xykcW;
    if (!courses.isOpen() || courses.isEmpty()) {
        Messages::warning(QStringLiteral("该学员未选择学习课程，请首先增加课程！"));
        // Moves the focus to the button that adds a course, the step the warning asks for.
        BitBtn5->setFocus();
        return;
    }
    xyskdjForm->prepare(1, courses, currentStudent(), Label14->text());
    Modal::run(xyskdjForm);
}

void TmainForm::BitBtn7Click()
{
    if (!PermissionGate(QStringLiteral("学员交费")))
        return;
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择交费学员！"));
        Edit1->setFocus();
        return;
    }
    xyjfWForm->prepare(currentStudent(), Label14->text());
    Modal::run(xyjfWForm);
}

void TmainForm::BitBtn8Click()
{
    if (!PermissionGate(QStringLiteral("学员退费")))
        return;
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择退费学员！"));
        Edit1->setFocus();
        return;
    }
    Dataset& enrolments = kelvraDMForm->ADOQ_xykc;
    // Uses ADOQ_xykc, not the ADOQ_xykcW behind DBGrid1: the enrolments are read at this moment
    // and the course list on the panel is not disturbed.
    reopenFor(enrolments, currentStudent());
    if (enrolments.isEmpty()) {
        Messages::warning(QStringLiteral("该学员未选择任何学习课程，不能退费！"));
        return;
    }
    xytfForm->prepareForStudent(currentStudent(), Label14->text(), Label18->text());
    Modal::run(xytfForm);
}

namespace {
// The current student as the leave dialog copies it into the row.
Leaves::Student leaveStudent(const TmainForm* m)
{
    // Filled by position: number, name, phone, then 证件号码, so Label21 comes before Label16. All
    // four are strings, and the compiler would accept them in a wrong order.
    return {m->Label13->text(), m->Label14->text(), m->Label21->text(), m->Label16->text()};
}
} // namespace

void TmainForm::BitBtn12Click()
{
    if (!PermissionGate(QStringLiteral("增加请假")))
        return;
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择请假学员！"));
        Edit1->setFocus();
        return;
    }
    // Kept in a named local because prepareNew takes its address; the object lives until the
    // handler ends, after the dialog has run.
    const Leaves::Student s = leaveStudent(this);
    xyqjsForm->prepareNew(2, &s);
    Modal::run(xyqjsForm);
}

void TmainForm::BitBtn13Click()
{
    if (!PermissionGate(QStringLiteral("修改请假")))
        return;
    if (currentStudent().isEmpty()) {
        Messages::warning(QStringLiteral("请首先选择请假学员！"));
        Edit1->setFocus();
        return;
    }
    const Dataset& ds = kelvraDMForm->ADOQ_xyqjW;
    if (!ds.isOpen() || ds.isEmpty())
        return;
    // The period is copied out of the current row, with the time of day dropped from both dates,
    // so the dialog is handed plain values.
    const Leaves::Period p{ds.asDateTime(QStringLiteral("开始日期")).date(),
                           ds.asDateTime(QStringLiteral("结束日期")).date(), ds.asString(QStringLiteral("备注"))};
    xyqjsForm->prepareChange(2, leaveStudent(this), ds.asInt(QStringLiteral("编号")), p);
    Modal::run(xyqjsForm);
}

void TmainForm::BitBtn14Click()
{
    if (!PermissionGate(QStringLiteral("删除请假")))
        return;
    Dataset& ds = kelvraDMForm->ADOQ_xyqjW;
    if (!ds.isOpen() || ds.isEmpty())
        return;
    if (Messages::confirm(QStringLiteral("确定删除本记录吗？"), QStringLiteral("删除")))
        ds.deleteCurrent();
}

// Goes through the button's handler, so a double-click meets the same permission gate and the same
// checks as the button.
void TmainForm::DBGrid1DblClick() { BitBtn6Click(); }

void TmainForm::DBGrid4DblClick() { BitBtn10Click(); }

void TmainForm::DBGrid5DblClick() { BitBtn13Click(); }
