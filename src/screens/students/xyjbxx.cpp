/*
 * Shows the student roster over the courses of the student clicked, and starts the dialogs that
 * work on one student. Both grids stand on datasets shared through kelvraDMForm, so searching,
 * filtering and reloading are done on the dataset and not on the grid. prepare must run before the
 * dialog is shown, and done closes both datasets again. Actions that change students end in
 * reloadList, which reads the rows again and finds a sensible current row, because the next action
 * works on whatever row is current.
 */
#include "screens/students/xyjbxx.h"

#include "app/forms.h"
#include "app/main.h"
#include "app/permission.h"
#include "data/kelvradm.h"
#include "screens/fees/xyjfs.h"
#include "core/clock.h"
#include "core/values.h"
#include "widgets/exporter.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "screens/students/gjcx.h"
#include "rules/students/rosterrules.h"
#include "rules/students/studentrules.h"
#include "screens/students/xydr.h"
#include "screens/students/xyhk.h"
#include "screens/students/xyxxreport.h"
#include "screens/students/xyxxlr.h"
#include "screens/students/xyzx.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// 0 hides the photo path / the key.
constexpr int kStudentWidths[] = {70, 70, 70, 90, 90, 70, 60, 60, 70, 70, 120, 120, 150, 0};
constexpr int kCourseWidths[] = {60, 110, 120, 60, 60, 70, 70, 60, 250, 0};
const QString kNumber = u"学员编号"_s;
const QString kName = u"学员姓名"_s;
const QString kCoursesCaption = u"学员所报课程"_s;

// The two datasets belong to the data module, not to this dialog. Other dialogs open, close and
// reload them too, so a row position or a field value must not be kept across such a call.
Dataset& list() { return kelvraDMForm->ADODS_xyjbxx; }
Dataset& courses() { return kelvraDMForm->ADOQ_xykc; }
} // namespace

TxyjbxxForm::TxyjbxxForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"xyjbxxForm"_s);
    setWindowTitle(u"学员基本信息"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto tool = [this](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        QToolButton* b = Kit::toolButton(this, name, text, Kit::standardIcon(icon), Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(24, 24));
        b->setMinimumWidth(64);
        return b;
    };
    SpeedButton1 = tool("SpeedButton1", u"增加学员"_s, QStyle::SP_FileDialogNewFolder);
    SpeedButton2 = tool("SpeedButton2", u"修改学员"_s, QStyle::SP_FileDialogDetailedView);
    SpeedButton3 = tool("SpeedButton3", u"删除学员"_s, QStyle::SP_TrashIcon);
    SpeedButton4 = tool("SpeedButton4", u"学员交费"_s, QStyle::SP_DialogSaveButton);
    SpeedButton5 = tool("SpeedButton5", u"打印"_s, QStyle::SP_FileDialogContentsView);
    SpeedButton8 = tool("SpeedButton8", u"导出"_s, QStyle::SP_DialogOpenButton);
    SpeedButton9 = tool("SpeedButton9", u"导入学员"_s, QStyle::SP_ArrowDown);
    SpeedButton6 = tool("SpeedButton6", u"其它操作"_s, QStyle::SP_FileDialogListView);
    SpeedButton7 = tool("SpeedButton7", u"退出"_s, QStyle::SP_DialogCloseButton);
    auto* top = new QHBoxLayout;
    // This list sets the order on screen, which differs from the numbering: 8 and 9 stand before 6
    // and 7, so that 退出 comes last.
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton8,
                           SpeedButton9, SpeedButton6, SpeedButton7})
        top->addWidget(b);
    top->addStretch();

    Edit1 = Kit::lineEdit(this, "Edit1");
    Edit1->setMinimumWidth(160);
    BitBtn1 = Kit::button(this, "BitBtn1", u"查询"_s);
    BitBtn2 = Kit::button(this, "BitBtn2", u"高级查询"_s);
    CheckBox1 = Kit::checkBox(this, "CheckBox1", u"显示已毕业会员"_s);
    auto* search = new QHBoxLayout;
    search->addWidget(Kit::caption(this, u"输入学员编号或姓名："_s));
    search->addWidget(Edit1);
    search->addWidget(BitBtn1);
    search->addWidget(BitBtn2);
    search->addSpacing(16);
    search->addWidget(CheckBox1);
    search->addStretch();

    DBGrid1 = Kit::grid(this, "DBGrid1", nullptr, kStudentWidths, GridVariant::B);
    GroupBox1 = new QGroupBox(kCoursesCaption, this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    DBGrid2 = Kit::grid(GroupBox1, "DBGrid2", nullptr, kCourseWidths, GridVariant::B);
    auto* g = new QVBoxLayout(GroupBox1);
    g->addWidget(DBGrid2);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DBGrid1);
    split->addWidget(GroupBox1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(search);
    root->addWidget(split, 1);
    resize(1000, 640);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    N1 = PopupMenu1->addAction(u"学员注销"_s);
    N1->setObjectName(u"N1"_s);
    N2 = PopupMenu1->addAction(u"学员换卡"_s);
    N2->setObjectName(u"N2"_s);

    // The grids were built with a null source and get their datasets here, before the first click
    // can arrive.
    DBGrid1->setSource(&list());
    DBGrid2->setSource(&courses());

    Kit::onClick(SpeedButton1, this, &TxyjbxxForm::SpeedButton1Click);
    Kit::onClick(SpeedButton2, this, &TxyjbxxForm::SpeedButton2Click);
    Kit::onClick(SpeedButton3, this, &TxyjbxxForm::SpeedButton3Click);
    Kit::onClick(SpeedButton4, this, &TxyjbxxForm::SpeedButton4Click);
    Kit::onClick(SpeedButton5, this, &TxyjbxxForm::SpeedButton5Click);
    Kit::onClick(SpeedButton6, this, &TxyjbxxForm::SpeedButton6Click);
    Kit::onClick(SpeedButton7, this, &TxyjbxxForm::SpeedButton7Click);
    Kit::onClick(SpeedButton8, this, &TxyjbxxForm::SpeedButton8Click);
    Kit::onClick(SpeedButton9, this, &TxyjbxxForm::SpeedButton9Click);
    Kit::onClick(BitBtn1, this, &TxyjbxxForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TxyjbxxForm::BitBtn2Click);
    Kit::onClick(CheckBox1, this, &TxyjbxxForm::CheckBox1MouseUp);
    Kit::on(DBGrid1, &DBGrid::cellClicked, this, &TxyjbxxForm::DBGrid1CellClick);
    Kit::on(DBGrid1, &DBGrid::dblClick, this, &TxyjbxxForm::DBGrid1DblClick);
    Kit::on(N1, &QAction::triggered, this, &TxyjbxxForm::N1Click);
    Kit::on(N2, &QAction::triggered, this, &TxyjbxxForm::N2Click);
    // Enter in the search box searches.
    Kit::on(Edit1, &QLineEdit::returnPressed, this, &TxyjbxxForm::BitBtn1Click);
    Kit::takesChinese({Edit1});
}

void TxyjbxxForm::prepare()
{
    Dataset& ds = list();
    // Closing first makes the open below read the rows afresh, with the filter for active students
    // already in place.
    ds.close();
    ds.setFilter(StudentRules::activeFilter());
    ds.setFiltered(true);
    ds.open();
    clearCourses();
    Edit1->clear();
    CheckBox1->setChecked(false);
}

// The guard for actions on one student. isOpen is asked first, so emptiness is only looked at on
// an open list.
bool TxyjbxxForm::hasCurrent() const { return list().isOpen() && !list().isEmpty(); }

void TxyjbxxForm::clearCourses()
{
    // Asks for the courses of a sentinel number instead of closing the dataset, so the grid stays
    // open but has no rows. The caption loses the previous student's name with them.
    courses().reopen({{u"xybh"_s, sentinelStudent()}});
    GroupBox1->setTitle(kCoursesCaption);
}

// For 张三 with number 1001 the caption becomes 张三(1001)学员所报课程. The number also stays behind as the
// parameter xybh, which N2Click reads to learn whose courses are showing.
void TxyjbxxForm::showCourses(const QString& number, const QString& name)
{
    GroupBox1->setTitle(name + u"("_s + number + u")"_s + kCoursesCaption);
    courses().reopen({{u"xybh"_s, number}});
}

bool TxyjbxxForm::moveTo(const QString& number)
{
    Dataset& ds = list();
    // Looks through the rows in list order, comparing numbers as text, and stops at the first
    // match. When none matches, the current row is left as it was.
    for (int r = 0; r < ds.rowCount(); ++r) {
        if (Values::asString(ds.valueAt(r, ds.fieldIndex(kNumber))) == number) {
            ds.setCurrentRow(r);
            return true;
        }
    }
    return false;
}

bool TxyjbxxForm::reloadList(const QString& number, int row)
{
    Dataset& ds = list();
    ds.close();
    ds.open();
    if (moveTo(number))
        return true;
    // Without the student the old position is kept, held inside the list: after deleting the last
    // of 10 rows, row is 9 and 9 rows remain, so qMin(9, 8) picks row 8. An empty list gets no
    // current row at all.
    if (ds.rowCount() > 0)
        ds.setCurrentRow(qMin(row, ds.rowCount() - 1));
    return false;
}

void TxyjbxxForm::BitBtn1Click()
{
    Dataset& ds = list();
    // The old filter goes off before the new one is set. With an empty box it stays off, so the
    // search then lists the graduated students as well.
    ds.setFiltered(false);
    const QString t = Edit1->text().trimmed();
    if (!t.isEmpty()) {
        ds.setFilter(StudentRules::numberOrNameFilter(t));
        ds.setFiltered(true);
    }
    // The courses belong to a row clicked before the search, and that student may no longer be in
    // the list.
    courses().close();
}

void TxyjbxxForm::BitBtn2Click()
{
    // The advanced search works on the roster's own dataset. The function passed along lets it
    // close the course list, as the plain search does.
    gjcxForm->prepare(list(), [] { kelvraDMForm->ADOQ_xykc.close(); });
    Modal::run(gjcxForm);
}

void TxyjbxxForm::CheckBox1MouseUp()
{
    // Either state of the box replaces the filter of an earlier search: ticked shows the whole
    // roster, unticked goes back to the active students.
    Dataset& ds = list();
    if (CheckBox1->isChecked()) {
        ds.setFiltered(false);
        return;
    }
    ds.setFiltered(false);
    ds.setFilter(StudentRules::activeFilter());
    ds.setFiltered(true);
}

void TxyjbxxForm::DBGrid1CellClick()
{
    // Closed before the check, so that a click without a current student doesn't leave another
    // student's courses standing.
    courses().close();
    if (!hasCurrent())
        return;
    showCourses(list().asString(kNumber), list().asString(kName));
}

void TxyjbxxForm::DBGrid1DblClick() { SpeedButton2Click(); }

// The registration dialog (open mode 1) and the payment dialog (open mode 2)
// run the gates 添加学员, 修改学员 and 学员交费 themselves: the roster's own
// right is not theirs. Saving a student reopens the list.
void TxyjbxxForm::SpeedButton1Click()
{
    if (xyxxlrForm->prepareAddFromRoster())
        Modal::run(xyxxlrForm);
}

void TxyjbxxForm::SpeedButton2Click()
{
    if (xyxxlrForm->prepareEditFromRoster(list()))
        Modal::run(xyxxlrForm);
}

void TxyjbxxForm::SpeedButton4Click()
{
    if (xyjfsForm->prepareFromRoster(list()))
        Modal::run(xyjfsForm);
}

void TxyjbxxForm::SpeedButton3Click()
{
    if (!hasCurrent())
        return;
    // The student goes with every payment: a right to read the roster is not enough.
    if (!PermissionGate(u"修改学员"_s))
        return;
    if (!Messages::confirm(u"确定删除本记录吗？"_s, u"删除"_s))
        return;
    // Number and position are copied before the deletion, because reloading the list changes the
    // current row. The number is still needed for the panel check at the end.
    const QString number = list().asString(kNumber);
    const int row = list().currentRow();
    RosterRules::deleteStudent(kelvraDMForm->mainADOC, number);
    // The student is gone, so no number is given to look for and the list settles at the old
    // position.
    reloadList(QString(), row);
    clearCourses();
    // The panel must not go on working on a number that is gone.
    if (mainForm->currentStudent() == number)
        mainForm->resetStudentPanel();
}

void TxyjbxxForm::SpeedButton5Click()
{
    // The report prints from the dataset behind the grid, so it must be open, as it is between
    // prepare and closing.
    xyxxreportForm->QuickRep1->setDataSource(&list());
    xyxxreportForm->preview();
}

void TxyjbxxForm::SpeedButton6Click() { PopupMenu1->popup(QCursor::pos()); }

void TxyjbxxForm::SpeedButton7Click() { reject(); }

void TxyjbxxForm::SpeedButton8Click()
{
    Exporter::exportGrid(this, DBGrid1, windowTitle() + Values::dateText(Clock::today()));
}

void TxyjbxxForm::N1Click()
{
    if (!hasCurrent())
        return;
    const Dataset& ds = list();
    const QString number = ds.asString(kNumber);
    // The dialog gets copies of the values, since it has no access to the row itself. The date
    // part alone of 入学时间 is shown.
    xyzxForm->prepare(number, ds.asString(kName), ds.asString(u"证件号码"_s), ds.asString(u"学员状态"_s),
                      Values::dateText(ds.asDateTime(u"入学时间"_s).date()));
    // A filter may hide the student once the status has changed; the list then stays near the same
    // position. ds.currentRow() is worked out before reloadList closes the list.
    if (Modal::run(xyzxForm) == QDialog::Accepted)
        reloadList(number, ds.currentRow());
}

void TxyjbxxForm::N2Click()
{
    if (!hasCurrent())
        return;
    Dataset& ds = list();
    // The old number and the name are copied now, because after the reload the row no longer holds
    // the old number, and both are compared or shown further down.
    const QString old = ds.asString(kNumber);
    const QString name = ds.asString(kName);
    xyhkForm->prepare(old, name, ds.asString(u"证件号码"_s), ds.asString(u"学员状态"_s),
                      Values::dateText(ds.asDateTime(u"入学时间"_s).date()));
    if (Modal::run(xyhkForm) != QDialog::Accepted)
        return;
    const QString fresh = xyhkForm->NewNumber;
    // The changed student stays the current row: delete or cancel next must
    // act on them. A search the new number falls outside of is dropped.
    if (!reloadList(fresh, ds.currentRow()) && ds.filtered()) {
        Edit1->clear();
        ds.setFiltered(false);
        moveTo(fresh);
    }
    // The course grid is refreshed only if it was showing this student. Its parameter still holds
    // the old number, under which nothing would be found on the next read.
    if (courses().isOpen() && courses().params().value(u"xybh"_s).toString() == old)
        showCourses(fresh, name);
    // The panel follows the student to the new number.
    if (mainForm->currentStudent() == old) {
        // Setting the text by itself doesn't run the panel's key handler, so it is called here as
        // if the number had been entered by hand.
        mainForm->Edit1->setText(fresh);
        mainForm->Edit1KeyPress();
    }
}

void TxyjbxxForm::FormClose()
{
    list().closeFiltered();
    courses().close();
}

// QDialog sends accept, reject and the window's close box through done, so the shared datasets are
// released here whichever way the dialog ends.
void TxyjbxxForm::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// Importing registers students: the roster's own right is not enough.
void TxyjbxxForm::SpeedButton9Click()
{
    if (!PermissionGate(u"添加学员"_s))
        return;
    xydrForm->prepare();
    // An import has no single student to move to, so no number is passed and the list starts at
    // its first row.
    if (Modal::run(xydrForm) == QDialog::Accepted)
        reloadList(QString(), 0);
}
