/*
 * Runs the front desk's check-in window. A number confirmed in Edit1 or a row picked in Panel3
 * goes through one transaction: showStudent fills the labels, checkIn judges and records,
 * showActivity reads the figures; finish then shows the outcome. The order matters, since checkIn
 * takes the number and name from the labels and any graduation test from the row showStudent
 * loaded. Today's courses are held twice: the ticks in the course list decide the check-in, while
 * m_today feeds the text in Label16. prepare has to run before a showing, because done closes the
 * datasets.
 */
#include "screens/attendance/mjgl.h"

#include "app/forms.h"
#include "app/main.h"
#include "app/panel.h"
#include "rules/courses/enrolment.h"
#include "data/kelvradm.h"
#include "data/worklist.h"
#include "rules/fees/payments.h"
#include "rules/reminders/renewals.h"
#include "core/clock.h"
#include "core/values.h"
#include "widgets/formkit.h"
#include "widgets/modal.h"
#include "screens/students/photo.h"
#include "screens/students/studentpicker.h"
#include "rules/students/studentrules.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using Checkins::TodayCourse;

namespace {
constexpr int kCourseWidths[] = {55, 55, 110, 65, 65, 0, 50, 50, 250};
constexpr int kHistoryWidths[] = {80, 150, 150};
Dataset& courseList() { return kelvraDMForm->ADODS_xzkc; }
Dataset& history() { return kelvraDMForm->ADODS_mjskdj; }
} // namespace

TmjglForm::TmjglForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("mjglForm"));
    setWindowTitle(QStringLiteral("前台门禁系统"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    Edit1 = Kit::lineEdit(this, "Edit1");
    QFont big = Edit1->font();
    big.setPixelSize(24);
    Edit1->setFont(big);
    Edit1->setToolTip(QStringLiteral("回车键确认学员编号"));
    Edit1->setMinimumWidth(260);
    SpeedButton1 = Kit::findButton(this, "SpeedButton1", QStringLiteral("浏览学员"));
    SpeedButton1->setIconSize(QSize(28, 28));
    auto* top = new QHBoxLayout;
    top->addWidget(Edit1);
    top->addWidget(SpeedButton1);
    top->addStretch();
    Label27 = new QLabel(this);
    Label27->setObjectName(QStringLiteral("Label27"));
    Label27->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Label27->setWordWrap(true);

    const QColor red(Qt::red), blue(Qt::blue);
    Label17 = Kit::valueLabel(this, "Label17", red);
    Label18 = Kit::valueLabel(this, "Label18", red);
    Label19 = Kit::valueLabel(this, "Label19", blue);
    Label20 = Kit::valueLabel(this, "Label20", blue);
    Label21 = Kit::valueLabel(this, "Label21", blue);
    Label22 = Kit::valueLabel(this, "Label22", blue);
    Label23 = Kit::valueLabel(this, "Label23", red);
    Label24 = Kit::valueLabel(this, "Label24", blue);
    Label25 = Kit::valueLabel(this, "Label25", blue);
    Label26 = Kit::valueLabel(this, "Label26", blue);
    Memo1 = Kit::memo(this, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setMaximumHeight(44);
    Memo1->setStyleSheet(QStringLiteral("background: palette(button);"));
    QGridLayout* particulars = Kit::captionGrid(this,
                                                {{QStringLiteral("学员编号："), Label17},
                                                 {QStringLiteral("学员姓名："), Label18},
                                                 {QStringLiteral("学员性别："), Label19},
                                                 {QStringLiteral("证件号码："), Label20},
                                                 {QStringLiteral("学员状态："), Label21},
                                                 {QStringLiteral("入学时间："), Label22},
                                                 {QStringLiteral("欠费金额："), Label23},
                                                 {QStringLiteral("上课次数："), Label24},
                                                 {QStringLiteral("联系电话："), Label25, 2},
                                                 {QStringLiteral("联系地址："), Label26, 2},
                                                 {QStringLiteral("备注信息："), Memo1, 4, Qt::AlignRight | Qt::AlignTop}},
                                                4);

    Label16 = new QLabel(this);
    Label16->setObjectName(QStringLiteral("Label16"));
    Label16->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Label16->setWordWrap(true);
    auto* today = new QHBoxLayout;
    today->addWidget(new QLabel(QStringLiteral("今天课程："), this), 0, Qt::AlignTop);
    today->addWidget(Label16, 1);

    DBGrid1 = Kit::grid(this, "DBGrid1", &courseList(), kCourseWidths, GridVariant::C);
    auto* hint = new QLabel(
        QStringLiteral("在左边列表中选择当天要上的课\n程(打勾后状态为选中)，只有上\n该课程的学员才能登记上课。"), this);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    CheckBox1 = Kit::checkBox(this, "CheckBox1", QStringLiteral("保存表中选择中的课程"));
    auto* side = new QVBoxLayout;
    side->addWidget(hint);
    side->addWidget(CheckBox1);
    side->addStretch();
    auto* coursesRow = new QHBoxLayout;
    coursesRow->addWidget(DBGrid1, 1);
    coursesRow->addLayout(side);

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(Label27);
    left->addLayout(particulars);

    PageControl1 = new QTabWidget(this);
    DBGrid2 = Kit::grid(PageControl1, "DBGrid2", &history(), kHistoryWidths);
    PageControl1->addTab(DBGrid2, QStringLiteral("学员上课登记"));
    auto* photoTab = new QTabWidget(this);
    Image2 = new QLabel(photoTab);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAlignment(Qt::AlignCenter);
    // Keeps room for a photo while the label is empty, as showStudent scales the picture to
    // whatever size the label has at that moment.
    Image2->setMinimumSize(160, 160);
    photoTab->addTab(Image2, QStringLiteral("学员照片信息（双击查看照片）"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(PageControl1, 3);
    bottom->addWidget(photoTab, 2);

    auto* root = new QVBoxLayout(this);
    root->addLayout(left);
    root->addLayout(today);
    root->addLayout(coursesRow, 1);
    root->addLayout(bottom, 1);
    resize(778, 526);

    Panel3 = new StudentPicker(this, "Panel3", "DBGrid3", "BitBtn1", "BitBtn2", StudentPicker::Placement::RightHalf);
    // The next four pointers are the picker's own widgets, kept here so that the form can connect
    // its slots to them; the picker therefore has to be built before the connections below.
    DBGrid3 = Panel3->grid;
    Edit4 = Panel3->edit;
    BitBtn1 = Panel3->pick;
    BitBtn2 = Panel3->quit;
    Panel3->setNumberBox(Edit1);

    Kit::takesChinese({Edit1, Edit4});
    Kit::on(Edit1, &QLineEdit::returnPressed, this, &TmjglForm::Edit1KeyPress);
    Kit::on(SpeedButton1, &QToolButton::clicked, this, &TmjglForm::SpeedButton1Click);
    connect(DBGrid1, &DBGrid::cellClicked, this,
            [this](int, const QString&, bool tickColumn) { Kit::guarded([&] { DBGrid1CellClick(tickColumn); }); });
    Kit::on(Edit4, &QLineEdit::textChanged, this, &TmjglForm::Edit4Change);
    Kit::onClick(BitBtn1, this, &TmjglForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TmjglForm::BitBtn2Click);
    Kit::on(DBGrid3, &DBGrid::dblClick, this, &TmjglForm::DBGrid3DblClick);
    // A QLabel has no double-click signal, so the dialog watches the label's events and
    // eventFilter picks out the double-click.
    Image2->installEventFilter(this);
}

void TmjglForm::prepare()
{
    // Before the list is rebuilt, so the grid shows the new rows at once.
    CheckBox1->setChecked(Checkins::keepsTodayList());
    // m_today starts from what the rebuilt list returns, so Label16 agrees with the list before
    // the operator has clicked anything.
    m_today = Checkins::fillTodayList(courseList());
    Label16->setText(Checkins::todayText(m_today));
    Edit1->clear();
    clearStudent();
    Panel3->close();
    Dataset& h = history();
    h.close();
    h.open();
    // Emptied after opening, the order showStudent keeps too, so the grid does not start with the
    // rows of the last student from an earlier showing.
    h.emptyWorkTable();
    Edit1->setFocus();
}

// More than cosmetic: checkIn and undoCount read the student number back from Label17, and a
// double-click on the photo uses PhotoPath. Clearing them keeps a failed lookup from acting on the
// previous student.
void TmjglForm::clearStudent()
{
    Label27->clear();
    Memo1->clear();
    for (QLabel* l : {Label17, Label18, Label19, Label20, Label21, Label22, Label23, Label24, Label25, Label26})
        l->clear();
    Image2->clear();
    PhotoPath.clear();
}

void TmjglForm::DBGrid1CellClick(bool tickColumn)
{
    Dataset& list = courseList();
    // The order of the test matters: toggleCurrent changes the row, so it must not run for a click
    // outside the tick column. When it returns false, m_today and Label16 stay as they were.
    if (!tickColumn || !Enrolment::toggleCurrent(list))
        return;
    const bool ticked = list.asBool(QStringLiteral("选择课程"));
    // Matched by course number: a course whose name is part of another's
    // name is not taken for it.
    const TodayCourse c{list.asString(QStringLiteral("课程编号")), list.asString(QStringLiteral("课程名称"))};
    // Removing first, whichever way the tick went, keeps a course from being listed twice and puts
    // a newly ticked one last. With A and B ticked, unticking A leaves B, and ticking A again
    // gives B, A.
    m_today.removeAll(c);
    if (ticked)
        m_today.append(c);
    Label16->setText(Checkins::todayText(m_today));
}

// Reads the ticks from the course list itself instead of m_today, which keeps the order of the
// clicks. If A stands above C and C was ticked first, m_today holds C, A while the check-in gets
// A, C.
QList<TodayCourse> TmjglForm::tickedInListOrder() const
{
    const Dataset& list = courseList();
    QList<TodayCourse> out;
    // The columns are looked up once, before the loop, and the cells are then read by row number,
    // so the loop moves no cursor.
    const int number = list.fieldIndex(QStringLiteral("课程编号"));
    const int name = list.fieldIndex(QStringLiteral("课程名称"));
    for (int r : WorkList::tickedRows(list, QStringLiteral("选择课程")))
        out.append({Values::asString(list.valueAt(r, number)), Values::asString(list.valueAt(r, name))});
    return out;
}

void TmjglForm::showCount(const QString& number)
{
    Label24->setText(QString::number(StudentRules::attendanceCount(number)) + QStringLiteral("次"));
}

// Clears the old student before searching, so an unknown number leaves the area blank and returns
// false. On success the row stays loaded in ADOQ_xybhxx, where checkIn(true) reads it for the
// graduation test; nothing may reload that dataset between the two calls.
bool TmjglForm::showStudent(const QString& number)
{
    clearStudent();
    Dataset& h = history();
    if (!h.isOpen())
        h.open();
    h.emptyWorkTable();
    Dataset& s = kelvraDMForm->ADOQ_xybhxx;
    s.reopen({{QStringLiteral("xybh"), number}});
    if (s.isEmpty())
        return false;
    // Taken from the row, not from the text typed, and this is the number checkIn will use.
    Label17->setText(s.asString(QStringLiteral("学员编号")));
    Label18->setText(s.asString(QStringLiteral("学员姓名")));
    Label19->setText(s.asString(QStringLiteral("学员性别")));
    Label20->setText(s.asString(QStringLiteral("证件号码")));
    Label21->setText(s.asString(QStringLiteral("学员状态")));
    const QDateTime enrolled = s.asDateTime(QStringLiteral("入学时间"));
    Label22->setText(Values::dateText(enrolled.date()));
    Label25->setText(
        StudentRules::contactPhone(s.asString(QStringLiteral("移动电话")), s.asString(QStringLiteral("固定电话"))));
    Label26->setText(s.asString(QStringLiteral("联系地址")));
    Memo1->setPlainText(s.asString(QStringLiteral("备注信息")));
    PhotoPath = s.asString(QStringLiteral("学员照片"));
    // A missing or unreadable picture leaves the label blank and does not count as a failed
    // lookup. Scaling keeps the proportions: a 400 by 300 photo in a 160 by 160 label becomes 160
    // by 120.
    if (!PhotoPath.isEmpty() && QFileInfo::exists(PhotoPath)) {
        const QPixmap picture(PhotoPath);
        if (!picture.isNull())
            Image2->setPixmap(picture.scaled(Image2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return true;
}

// Both callers run this after checkIn, inside the same transaction, so the count and history are
// read after the sessions are written. It runs after a refusal as well, letting the operator see
// the student's figures beside the reason.
void TmjglForm::showActivity(const QString& number)
{
    // Shown once, after the check-in or the refusal: nothing is painted in
    // between, so the figures before the check-in would never be seen.
    Label23->setText(Payments::figures(number).debt.toString() + QStringLiteral("元"));
    showCount(number);
    StudentRules::fillCheckinHistory(history(), number);
}

void TmjglForm::readyForNextCard()
{
    // The next card's number replaces this one as it is typed.
    Edit1->setFocus();
    Edit1->selectAll();
}

// Needed because showActivity may already have put up a count that included the sessions now
// rolled back. An empty Label17 means that no student was shown, so there is no count to correct.
void TmjglForm::undoCount()
{
    // The history grid reloads after a rollback; the count is read again.
    if (!Label17->text().isEmpty())
        showCount(Label17->text());
}

// Called after the transaction has ended. The text is a refusal, the sessions left, or empty; an
// empty one wipes what the label held, so no message carries over to the next card.
void TmjglForm::finish(const QString& refusal)
{
    Label27->setText(refusal);
    readyForNextCard();
}

// Call it after showStudent has returned true. The result is text for Label27 in either case, a
// refusal or the sessions left, and does not tell the caller which of the two it is.
QString TmjglForm::checkIn(bool graduatedTest)
{
    const QString number = Label17->text();
    if (graduatedTest) {
        // Judged from the student row showStudent read, not from the label.
        const QString graduated = CheckinRules::graduationRefusal(kelvraDMForm->ADOQ_xybhxx);
        if (!graduated.isEmpty())
            return graduated;
    }
    // Receives the whole ticked list in one call, and a refusal here ends the card without any
    // figures for sessions left.
    const Checkins::DoorResult r = Checkins::atFrontDoor(number, Label18->text(), tickedInListOrder(), Clock::today());
    if (!r.refusal.isEmpty())
        return r.refusal;
    courseList().first();
    QStringList left;
    // Read once, so that the lines for one card are all worded against the same limit.
    const int limit = Renewals::limits().sessions;
    for (const auto& [course, sessions] : r.left)
        left << course + QStringLiteral("：") + Renewals::leftText(true, sessions, limit);
    // Two counted courses give two lines with one break between them; with none, the text is empty
    // and Label27 stays blank.
    return left.join(QLatin1Char('\n'));
}

void TmjglForm::Edit1KeyPress()
{
    // Spaces around the number are dropped, and Enter on a blank box leaves the last student on
    // screen.
    const QString number = Edit1->text().trimmed();
    if (number.isEmpty())
        return;
    // One card is one transaction: the rows written and the screen's
    // history table, or nothing. The refusal shows when it is over.
    QString refusal;
    try {
        // The refusal text is captured by reference, so it outlives the lambda. Returning early
        // from the lambda, as for an unknown number, is a normal end and still reaches finish; an
        // exception takes the path through undoCount instead.
        kelvraDMForm->mainADOC.transaction([&] {
            if (!showStudent(number)) {
                refusal = QStringLiteral("该学员不存在！");
                return;
            }
            refusal = checkIn(true);
            showActivity(number);
        });
    } catch (...) {
        undoCount();
        // Rethrowing skips finish, so no sessions left are announced for a check-in that was
        // undone.
        throw;
    }
    finish(refusal);
}

void TmjglForm::SpeedButton1Click() { Panel3->open(); }

void TmjglForm::Edit4Change() { Panel3->applyFilter(); }

void TmjglForm::BitBtn2Click()
{
    Panel3->close();
    readyForNextCard();
}

void TmjglForm::BitBtn1Click()
{
    if (!Panel3->hasRow())
        return;
    // Copied before the picker closes below, while its current row can still be asked for.
    const QString number = Panel3->number();
    QString refusal;
    try {
        kelvraDMForm->mainADOC.transaction([&] {
            const bool found = showStudent(number);
            // Closed whether or not the student was found, and before the check-in, so the list is
            // out of the way even if a later step throws.
            Panel3->close();
            // The picker lists active students only: no graduation test.
            if (found) {
                // Passing false leaves out just the graduation test; the checks made by
                // atFrontDoor apply as they do for a typed number.
                refusal = checkIn(false);
                showActivity(number);
            }
        });
    } catch (...) {
        undoCount();
        throw;
    }
    finish(refusal);
}

void TmjglForm::DBGrid3DblClick() { BitBtn1Click(); }

void TmjglForm::Image2DblClick()
{
    if (!TphotoForm::exists(PhotoPath))
        return;
    if (photoForm->prepare(PhotoPath, mainForm))
        Modal::run(photoForm);
}

// Returning true marks the double-click as handled. Other events, and those of other objects, go
// on to QDialog, which keeps painting and resizing of the label working.
bool TmjglForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image2 && event->type() == QEvent::MouseButtonDblClick) {
        Kit::guarded([this] { Image2DblClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog brings accept, reject and the title bar's close button here, so the list is saved
// whichever way the window closes. The save has to come before courseList is closed, because it
// reads the ticks from that dataset.
void TmjglForm::done(int result)
{
    Kit::guarded([this] { Checkins::saveTodayList(courseList(), CheckBox1->isChecked()); });
    Panel3->close();
    courseList().close();
    history().close();
    QDialog::done(result);
    // The cards may have checked in the student the main window shows.
    Kit::guarded([] {
        Panel* panel = studentPanel();
        // The student refreshed is the one shown in the main window, who need not be the last one
        // checked in. Without a panel or a current student there is nothing to refresh.
        const QString number = panel ? panel->currentStudent() : QString();
        if (number.isEmpty())
            return;
        panel->refreshCourses(number);
        panel->refreshCheckins(number);
        panel->refreshAttendanceCount(number);
    });
}
