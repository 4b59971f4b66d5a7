/*
 * Records one session for one enrolment. prepare copies the enrolment's details and the student
 * into the dialog, and BitBtn1Click passes them to the check-in through record. Saving and
 * refreshing the screen that opened the dialog share one transaction, so a failure in either
 * undoes the session. A refusal leaves the dialog open, while success reports the sessions left
 * and closes it.
 */
#include "screens/attendance/xyskdj.h"

#include "app/forms.h"
#include "app/panel.h"
#include "rules/attendance/checkins.h"
#include "rules/reminders/renewals.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "core/values.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TxyskdjForm::TxyskdjForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xyskdjForm"));
    setWindowTitle(QStringLiteral("学员上课登记"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox(QStringLiteral("要登记的课程信息"), this);
    const QColor red(Qt::red), blue(Qt::blue);
    Label7 = Kit::valueLabel(GroupBox1, "Label7", red);
    Label8 = Kit::valueLabel(GroupBox1, "Label8", red);
    Label9 = Kit::valueLabel(GroupBox1, "Label9", blue);
    Label10 = Kit::valueLabel(GroupBox1, "Label10", blue);
    Label11 = Kit::valueLabel(GroupBox1, "Label11", blue);
    Label11->setWordWrap(true);
    const Qt::Alignment top = Qt::AlignRight | Qt::AlignTop;
    GroupBox1->setLayout(Kit::captionGrid(GroupBox1,
                                          {{QStringLiteral("课程编号："), Label7, 1, top},
                                           {QStringLiteral("课程名称："), Label8, 1, top},
                                           {QStringLiteral("开课时间："), Label9, 1, top},
                                           {QStringLiteral("结束时间："), Label10, 1, top},
                                           {QStringLiteral("备    注："), Label11, 1, top}},
                                          1));

    Label12 = Kit::valueLabel(this, "Label12", red);
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("登记"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("退出"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Kit::caption(this, QStringLiteral("登记时间：")));
    bottom->addWidget(Label12, 1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);

    auto* root = new QVBoxLayout(this);
    root->addWidget(GroupBox1, 1);
    root->addLayout(bottom);
    resize(376, 226);

    Kit::onClick(BitBtn1, this, &TxyskdjForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, [this] { reject(); });
}

// Call it before showing the dialog. Everything needed later is copied out of the row, so the
// check-in does not depend on the list keeping its current row while the dialog is open.
void TxyskdjForm::prepare(int openMode, const Dataset& e, const QString& studentNo, const QString& studentName)
{
    Label7->setText(e.asString(QStringLiteral("课程编号")));
    Label8->setText(e.asString(QStringLiteral("课程名称")));
    Label9->setText(Values::dateText(e.asDateTime(QStringLiteral("开课时间")).date()));
    Label10->setText(Values::dateText(e.asDateTime(QStringLiteral("结束时间")).date()));
    Label11->setText(e.asString(QStringLiteral("备注")));
    // Shows the moment of opening and does not tick on. The check-in takes its own date when the
    // button is clicked, so a dialog left open past midnight records the new day.
    Label12->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    EnrolmentNo = e.asInt(QStringLiteral("编号"));
    StudentNo = studentNo;
    StudentName = studentName;
    OpenMode = openMode;
    setWindowTitle(studentName + QStringLiteral("(") + studentNo + QStringLiteral(")学员上课登记"));
    BitBtn1->setFocus();
}

void TxyskdjForm::BitBtn1Click()
{
    // Read before the check-in, so nothing runs after it is saved.
    const int limit = Renewals::limits().sessions;
    // Declared outside the try block because the refusal and the remaining sessions are read after
    // the transaction is over.
    Checkins::DeskResult r;
    // The check-in and what it changes on screen: all of it, or none.
    try {
        record(r);
    } catch (...) {
        // The grids reload after a rollback; the count label is read again.
        if (OpenMode == 1)
            studentPanel()->refreshAttendanceCount(StudentNo);
        // Rethrowing skips both the success message and accept, so the dialog stays open with its
        // values intact.
        throw;
    }
    if (!r.refusal.isEmpty()) {
        Messages::warning(r.refusal);
        return;
    }
    // The text may be empty, and then the line break is left out too, so the message stays a
    // single line.
    const QString left = Renewals::leftText(r.counted, r.remaining, limit);
    Messages::warning(QStringLiteral("上课登记保存成功！") + (left.isEmpty() ? QString() : QLatin1Char('\n') + left));
    accept();
}

// Fills the caller's result by reference. A refusal returns before any list is refreshed, as
// nothing on screen has changed.
void TxyskdjForm::record(Checkins::DeskResult& r)
{
    kelvraDMForm->mainADOC.transaction([&] {
        r = Checkins::atDesk(EnrolmentNo, StudentNo, StudentName, Clock::today());
        if (!r.refusal.isEmpty())
            return;
        // Refreshed inside the transaction on purpose: if a refresh throws, the session just
        // written is rolled back with it. Mode 1 reloads three parts of the student panel, mode 2
        // passes the result to the statistics list, and another value records without refreshing.
        if (OpenMode == 1) {
            studentPanel()->refreshCourses(StudentNo);
            studentPanel()->refreshCheckins(StudentNo);
            studentPanel()->refreshAttendanceCount(StudentNo);
        } else if (OpenMode == 2) {
            Checkins::showRemaining(kelvraDMForm->ADODS_xykctj, EnrolmentNo, r);
        }
    });
}
