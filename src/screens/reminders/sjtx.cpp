/*
 * Builds a three-tab dialog over four datasets of the shared data module: students with the
 * reminders of the selected one, a reminder query with its printout, and the courses due for
 * renewal. prepare() readies a showing by opening the datasets, resetting the criteria and setting
 * m_open last; done() undoes this through FormClose(). Moving to a student row reopens the
 * reminder dataset on that student's number, and modify and delete then act on its current row.
 * The query tab refills a work table through ReminderRules::fillQuery(), and the report prints
 * from that same table.
 */
#include "screens/reminders/sjtx.h"

#include "app/forms.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "rules/reminders/reminderrules.h"
#include "rules/reminders/renewals.h"
#include "screens/reminders/sjtxreport.h"
#include "screens/reminders/zjtx.h"
#include "screens/students/gjcx.h"
#include "rules/students/studentrules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kStudentWidths[] = {70, 70, 70, 90, 90, 70, 60, 60, 70, 70, 120, 120, 150, 0};
constexpr int kReminderWidths[] = {0, 150, 150, 350};
constexpr int kResultWidths[] = {80, 80, 130, 80, 130, 200};
constexpr int kRenewalWidths[] = {80, 80, 130, 120, 70, 80, 130};
const QString kNumber = u"学员编号"_s;
// Six positions each require a digit, and the part after the semicolon makes blank positions show
// as underscores. The colons belong to the mask, so text() returns them along with the digits.
const QString kTimeMask = u"99:99:99;_"_s;

// The datasets belong to kelvraDMForm, not to this dialog, so a filter or an open state left on
// them outlives a showing. Reading them through functions also puts off touching kelvraDMForm
// until the first call.
Dataset& students() { return kelvraDMForm->ADODS_xyjbxx; }
Dataset& reminders() { return kelvraDMForm->ADOQ_sjtx; }
Dataset& results() { return kelvraDMForm->ADODS_tmpsjtx; }
Dataset& renewals() { return kelvraDMForm->ADOQ_xftx; }

// Pads with a leading zero: 7 gives 07 and 12 stays 12. Month-day strings built from these parts,
// such as 03-07, therefore sort as text in calendar order.
QString two(int n) { return u"%1"_s.arg(n, 2, 10, QLatin1Char('0')); }

// Both ends are included, so numbered(1, 31) has 31 items and the item at index i reads i + 1.
// prepare() relies on this when it selects today's day and month by index.
QStringList numbered(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << two(i);
    return out;
}

// Lays the parts out in one row widget and makes that widget their parent. This is why the
// constructor may create the boxes and labels with a null parent: the row takes ownership, and
// hiding the row hides them too.
QWidget* criteriaRow(QWidget* parent, const char* name, const QList<QWidget*>& parts)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* p : parts) {
        p->setParent(w);
        l->addWidget(p);
    }
    l->addStretch();
    return w;
}
} // namespace

// Builds the tabs and wires the signals but opens no dataset; that is left to prepare().
// kelvraDMForm must already exist, because the grids are bound to its datasets here.
TsjtxForm::TsjtxForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"sjtxForm"_s);
    setWindowTitle(u"学员事件提醒"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);

    // 提醒设置
    auto* t1 = new QWidget(PageControl1);
    Edit1 = Kit::lineEdit(t1, "Edit1");
    Edit1->setMinimumWidth(160);
    BitBtn1 = Kit::button(t1, "BitBtn1", u"查询"_s);
    BitBtn2 = Kit::button(t1, "BitBtn2", u"高级查询"_s);
    BitBtn3 = Kit::button(t1, "BitBtn3", u"退出"_s);
    auto* search = new QHBoxLayout;
    search->addWidget(Kit::caption(t1, u"输入学员编号或姓名："_s));
    search->addWidget(Edit1);
    search->addWidget(BitBtn1);
    search->addWidget(BitBtn2);
    search->addStretch();
    search->addWidget(BitBtn3);
    DBGrid1 = Kit::grid(t1, "DBGrid1", nullptr, kStudentWidths);
    GroupBox1 = new QGroupBox(u"事件提醒"_s, t1);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    BitBtn4 = Kit::button(GroupBox1, "BitBtn4", u"添加提醒"_s);
    BitBtn5 = Kit::button(GroupBox1, "BitBtn5", u"修改提醒"_s);
    BitBtn6 = Kit::button(GroupBox1, "BitBtn6", u"删除提醒"_s);
    DBGrid2 = Kit::grid(GroupBox1, "DBGrid2", nullptr, kReminderWidths);
    auto* side = new QVBoxLayout;
    side->addWidget(BitBtn4);
    side->addWidget(BitBtn5);
    side->addWidget(BitBtn6);
    side->addStretch();
    auto* g = new QHBoxLayout(GroupBox1);
    g->addLayout(side);
    g->addWidget(DBGrid2, 1);
    auto* split = new QSplitter(Qt::Vertical, t1);
    split->addWidget(DBGrid1);
    split->addWidget(GroupBox1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* l1 = new QVBoxLayout(t1);
    l1->addLayout(search);
    l1->addWidget(split, 1);
    PageControl1->addTab(t1, u"提醒设置"_s);

    // 提醒查询
    auto* t2 = new QWidget(PageControl1);
    // The order of these items is fixed by the code that reads them: ComboBox1Change() and
    // BitBtn7Click() both work from the index, 0 for 所有提醒 up to 5 for 每年.
    ComboBox1 = Kit::comboBox(t2, "ComboBox1",
                              {u"所有提醒"_s, u"生日提醒"_s, u"一次性"_s, u"每天"_s, u"每月"_s, u"每年"_s});
    auto label = [](const char16_t* text) { return new QLabel(QString::fromUtf16(text)); };
    auto timeBox = [](const char* name) {
        QLineEdit* e = Kit::lineEdit(nullptr, name);
        e->setInputMask(kTimeMask);
        e->setFixedWidth(70);
        return e;
    };
    auto list = [](const char* name, const QStringList& items) { return Kit::comboBox(nullptr, name, items); };
    DateEdit1 = Kit::dateEdit(nullptr, "DateEdit1");
    DateEdit2 = Kit::dateEdit(nullptr, "DateEdit2");
    Panel1 = criteriaRow(t2, "Panel1", {label(u"提醒时间："), DateEdit1, label(u"至"), DateEdit2});
    Edit2 = Kit::digitsEdit(nullptr, "Edit2", 3);
    Edit2->setFixedWidth(40);
    Panel2 = criteriaRow(t2, "Panel2", {label(u"近"), Edit2, label(u"天内过生日的学员")});
    MaskEdit1 = timeBox("MaskEdit1");
    MaskEdit2 = timeBox("MaskEdit2");
    Panel3 = criteriaRow(t2, "Panel3", {label(u"提醒时间："), MaskEdit1, label(u"至"), MaskEdit2});
    ComboBox2 = list("ComboBox2", numbered(1, 31));
    ComboBox3 = list("ComboBox3", numbered(1, 31));
    Panel4 = criteriaRow(t2, "Panel4", {label(u"提醒时间："), ComboBox2, label(u"号  至"), ComboBox3, label(u"号")});
    ComboBox4 = list("ComboBox4", numbered(1, 12));
    ComboBox5 = list("ComboBox5", numbered(1, 31));
    ComboBox6 = list("ComboBox6", numbered(1, 12));
    ComboBox7 = list("ComboBox7", numbered(1, 31));
    Panel5 = criteriaRow(t2, "Panel5",
                         {label(u"提醒时间："), ComboBox4, label(u"月"), ComboBox5, label(u"日 至"), ComboBox6,
                          label(u"月"), ComboBox7, label(u"日")});
    BitBtn7 = Kit::button(t2, "BitBtn7", u"查询"_s);
    BitBtn8 = Kit::button(t2, "BitBtn8", u"打印"_s);
    BitBtn9 = Kit::button(t2, "BitBtn9", u"退出"_s);
    auto* criteria = new QHBoxLayout;
    criteria->addWidget(Kit::caption(t2, u"提醒类型："_s));
    criteria->addWidget(ComboBox1);
    criteria->addSpacing(12);
    // The five criteria rows stand side by side in one layout. ComboBox1Change() leaves one of
    // them visible for the chosen type, so they appear to share a single place.
    for (QWidget* p : {Panel1, Panel2, Panel3, Panel4, Panel5})
        criteria->addWidget(p);
    criteria->addStretch();
    criteria->addWidget(BitBtn7);
    criteria->addWidget(BitBtn8);
    criteria->addWidget(BitBtn9);
    DBGrid3 = Kit::grid(t2, "DBGrid3", nullptr, kResultWidths);
    auto* l2 = new QVBoxLayout(t2);
    l2->addLayout(criteria);
    l2->addWidget(DBGrid3, 1);
    PageControl1->addTab(t2, u"提醒查询"_s);

    // 续费提醒
    auto* t3 = new QWidget(PageControl1);
    Edit3 = Kit::digitsEdit(t3, "Edit3", 3);
    Edit4 = Kit::digitsEdit(t3, "Edit4", 3);
    for (QLineEdit* e : {Edit3, Edit4})
        e->setFixedWidth(40);
    BitBtn10 = Kit::button(t3, "BitBtn10", u"查询"_s);
    BitBtn11 = Kit::button(t3, "BitBtn11", u"退出"_s);
    auto* limits = new QHBoxLayout;
    limits->addWidget(Kit::caption(t3, u"剩余次数"_s));
    limits->addWidget(Edit3);
    limits->addWidget(Kit::caption(t3, u"次及以下，或结课前"_s));
    limits->addWidget(Edit4);
    limits->addWidget(Kit::caption(t3, u"天内的学员课程（已毕业的学员除外）"_s));
    limits->addStretch();
    limits->addWidget(BitBtn10);
    limits->addWidget(BitBtn11);
    DBGrid4 = Kit::grid(t3, "DBGrid4", &renewals(), kRenewalWidths, GridVariant::B);
    auto* l3 = new QVBoxLayout(t3);
    l3->addLayout(limits);
    l3->addWidget(DBGrid4, 1);
    PageControl1->addTab(t3, u"续费提醒"_s);

    auto* root = new QVBoxLayout(this);
    root->addWidget(PageControl1);
    resize(1000, 620);

    DBGrid1->setSource(&students());
    DBGrid2->setSource(&reminders());
    DBGrid3->setSource(&results());

    Kit::onClick(BitBtn1, this, &TsjtxForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &TsjtxForm::BitBtn2Click);
    Kit::onClick(BitBtn3, this, &QDialog::reject);
    Kit::onClick(BitBtn4, this, &TsjtxForm::BitBtn4Click);
    Kit::onClick(BitBtn5, this, &TsjtxForm::BitBtn5Click);
    Kit::onClick(BitBtn6, this, &TsjtxForm::BitBtn6Click);
    Kit::onClick(BitBtn7, this, &TsjtxForm::BitBtn7Click);
    Kit::onClick(BitBtn8, this, &TsjtxForm::BitBtn8Click);
    Kit::onClick(BitBtn9, this, &QDialog::reject);
    Kit::onClick(BitBtn10, this, &TsjtxForm::BitBtn10Click);
    Kit::onClick(BitBtn11, this, &QDialog::reject);
    Kit::on(Edit1, &QLineEdit::returnPressed, this, &TsjtxForm::BitBtn1Click);
    Kit::on(DBGrid1, &DBGrid::cellClicked, this, &TsjtxForm::DBGrid1CellClick);
    Kit::on(DBGrid2, &DBGrid::dblClick, this, &TsjtxForm::DBGrid2DblClick);
    Kit::on(ComboBox1, &QComboBox::currentIndexChanged, this, &TsjtxForm::ComboBox1Change);
    Kit::on(Edit2, &QLineEdit::textChanged, this, &TsjtxForm::Edit2Change);
    // Moving through the list with the keyboard shows that student's
    // reminders as a click does, so modify and delete act on what is shown.
    Kit::on(&students(), &TableSource::currentRowChanged, this, [this] {
        // Row changes outside a showing are ignored. Without the flag, opening or closing the
        // student dataset could reopen the reminders while prepare() or FormClose() is still at
        // work.
        if (m_open)
            DBGrid1CellClick();
    });
    Kit::takesChinese({Edit1, Edit2});
}

// Brings the dialog back to its starting state, so nothing typed or queried in an earlier showing
// is left over. It has to run before the dialog is shown.
void TsjtxForm::prepare()
{
    Dataset& ds = students();
    ds.close();
    // The first view is limited to the students this filter lets through. A search replaces the
    // filter, and a search with an empty box turns filtering off, so it can list more students
    // than the opening view.
    ds.setFilter(StudentRules::activeFilter());
    ds.setFiltered(true);
    ds.open();
    reminders().close();

    results().closeFiltered();
    results().open();
    // Drops the rows of an earlier query, so that the result grid and the printout start out
    // empty.
    results().emptyWorkTable();

    Edit1->clear();
    ComboBox1->setCurrentIndex(0);
    // Called directly because setCurrentIndex() emits its signal only when the index changes. On a
    // first showing the index is already 0, and the criteria rows would otherwise stay as the
    // constructor left them.
    ComboBox1Change();
    Edit2->setText(u"0"_s);
    const QDate today = Clock::today();
    for (QComboBox* day : {ComboBox2, ComboBox3, ComboBox5, ComboBox7})
        day->setCurrentIndex(today.day() - 1);
    for (QComboBox* month : {ComboBox4, ComboBox6})
        month->setCurrentIndex(today.month() - 1);
    DateEdit1->setDate(today);
    DateEdit2->setDate(today);
    MaskEdit1->setText(u"00:00:00"_s);
    MaskEdit2->setText(u"23:59:59"_s);
    // The renewal tab lists by the settings until other limits are asked for.
    const Renewals::Limits limits = Renewals::limits();
    Edit3->setText(QString::number(limits.sessions));
    Edit4->setText(QString::number(limits.days));
    Renewals::open(renewals(), today, limits);
    PageControl1->setCurrentIndex(0);
    // Set last, so that the row changes caused by the steps above do not open a reminder list.
    m_open = true;
}

bool TsjtxForm::hasStudent() const { return students().isOpen() && !students().isEmpty(); }

void TsjtxForm::showReminders(const QString& number) { reminders().reopen({{u"xybh"_s, number}}); }

// Searches by number or name. The old filter is switched off before the new one is set, and an
// empty box leaves it off, which lists the students unfiltered.
void TsjtxForm::BitBtn1Click()
{
    Dataset& ds = students();
    ds.setFiltered(false);
    const QString t = Edit1->text().trimmed();
    if (!t.isEmpty()) {
        ds.setFilter(StudentRules::numberOrNameFilter(t));
        ds.setFiltered(true);
    }
    // Comes after the filter changes on purpose: if they move the current row, the row handler
    // reopens the reminders. Closing last leaves the lower list empty until a row is selected.
    reminders().close();
}

void TsjtxForm::BitBtn2Click()
{
    // Gives the search form the student dataset to work on. The callback closes, among others, the
    // reminder list, whose rows belong to the student selected before the search.
    gjcxForm->prepare(students(), [] {
        kelvraDMForm->ADOQ_xykc.close();
        kelvraDMForm->ADOQ_sjtx.close();
    });
    Modal::run(gjcxForm);
}

void TsjtxForm::DBGrid1CellClick()
{
    if (!hasStudent())
        return;
    showReminders(students().asString(kNumber));
}

// Needs only a current student; a closed or empty reminder list is no obstacle, unlike in
// BitBtn5Click().
void TsjtxForm::BitBtn4Click()
{
    if (!hasStudent())
        return;
    const Dataset& s = students();
    zjtxForm->prepareAdd(s.asString(kNumber), s.asString(u"学员姓名"_s),
                         StudentRules::contactPhone(s.asString(u"移动电话"_s), s.asString(u"固定电话"_s)), 1);
    Modal::run(zjtxForm);
}

void TsjtxForm::BitBtn5Click()
{
    // After a search the student list can have a current row while the reminders are still closed,
    // so both datasets are checked, and for being open before being empty.
    if (!hasStudent() || !reminders().isOpen() || reminders().isEmpty())
        return;
    const Dataset& s = students();
    const Dataset& r = reminders();
    // The student's fields and the reminder's fields come from two datasets. They belong together
    // because the reminders are reopened whenever the current student changes. 编号 tells the dialog
    // which reminder is being changed.
    zjtxForm->prepareModify(s.asString(kNumber), s.asString(u"学员姓名"_s),
                            StudentRules::contactPhone(s.asString(u"移动电话"_s), s.asString(u"固定电话"_s)), 1,
                            r.asInt(u"编号"_s), r.asString(u"提醒类型"_s), r.asString(u"提醒时间"_s),
                            r.asString(u"提醒内容"_s));
    Modal::run(zjtxForm);
}

void TsjtxForm::DBGrid2DblClick() { BitBtn5Click(); }

void TsjtxForm::BitBtn6Click()
{
    // Checked before the question, so the user is not asked to confirm a deletion when there is no
    // row to delete.
    if (!reminders().isOpen() || reminders().isEmpty())
        return;
    if (!Messages::confirm(u"您确定删除本记录吗？"_s, u"删除"_s))
        return;
    reminders().deleteCurrent();
}

// Shows the criteria row that fits the query type. The panel numbers do not follow the index
// throughout: 1 is Panel2, 2 is Panel1, and 3 to 5 match their panels.
void TsjtxForm::ComboBox1Change()
{
    // 所有提醒 shows the date row disabled; 一次性 uses it.
    const int t = ComboBox1->currentIndex();
    Panel1->setVisible(t == 0 || t == 2);
    Panel1->setEnabled(t == 2);
    Panel2->setVisible(t == 1);
    Panel3->setVisible(t == 3);
    Panel4->setVisible(t == 4);
    Panel5->setVisible(t == 5);
}

// Keeps a number in the box. setText() emits textChanged and so enters this slot a second time,
// but the text is then 0 and the recursion ends there. Typing 5 after that gives 05, which still
// reads as 5.
void TsjtxForm::Edit2Change()
{
    if (Edit2->text().isEmpty())
        Edit2->setText(u"0"_s);
}

// Turns the visible criteria into a query type, a text range and a number of days, then refills
// the work table. The range stays empty for 所有提醒 and 生日提醒, and days stays 0 for the other types.
void TsjtxForm::BitBtn7Click()
{
    using ReminderRules::Query;
    Database& db = kelvraDMForm->mainADOC;
    const QDate today = Clock::today();
    Query query = Query::All;
    ReminderRules::QueryRange range;
    int days = 0;
    switch (ComboBox1->currentIndex()) {
    // 所有提醒 has no box for the number of days, so the birthday span comes from the settings; 生日提醒
    // takes it from Edit2.
    case 0: days = ReminderRules::settings(db).birthdayDays; break;
    case 1:
        query = Query::Birthdays;
        days = Edit2->text().toInt();
        break;
    case 2:
        query = Query::Once;
        // The range is passed as the boxes' own text, so the display format of the date boxes
        // decides what the query receives.
        range = {DateEdit1->text(), DateEdit2->text()};
        break;
    case 3:
        query = Query::Daily;
        range = {MaskEdit1->text(), MaskEdit2->text()};
        break;
    case 4:
        query = Query::Monthly;
        range = {ComboBox2->currentText(), ComboBox3->currentText()};
        break;
    default:
        query = Query::Yearly;
        // Month and day are joined in two-digit form, for example 03 and 07 to 03-07.
        range = {ComboBox4->currentText() + u"-"_s + ComboBox5->currentText(),
                 ComboBox6->currentText() + u"-"_s + ComboBox7->currentText()};
        break;
    }
    Dataset& ds = results();
    // fillQuery() works on the database, not on this dataset. Closing before it and opening after
    // it makes the grid read the new rows.
    ds.close();
    ReminderRules::fillQuery(db, query, range, today, days);
    ds.open();
}

// Prints what the last query left in the work table and does not query again. If no query was run
// in this showing, prepare() has emptied the table and the report has no rows.
void TsjtxForm::BitBtn8Click()
{
    TsjtxreportForm* r = sjtxreportForm;
    r->QRLabel3->setText(ComboBox1->currentText());
    r->QRLabel5->setText(Clock::now().toString(u"yyyy-MM-dd hh:mm:ss"_s));
    if (!results().isOpen())
        results().open();
    r->QuickRep1->setDataSource(&results());
    r->preview();
}

// The typed limits serve this listing only and are not stored here; the next prepare() fills the
// boxes from the settings again.
void TsjtxForm::BitBtn10Click()
{
    // An emptied box is 0.
    Renewals::open(renewals(), Clock::today(), {Edit3->text().toInt(), Edit4->text().toInt()});
}

// m_open is cleared first, so that closing the students cannot make the row handler reopen the
// reminders behind it.
void TsjtxForm::FormClose()
{
    m_open = false;
    renewals().close();
    students().closeFiltered();
    results().closeFiltered();
    reminders().close();
}

// QDialog sends accept(), reject() and the window's close button through done(), so the clean-up
// placed here runs whichever way the dialog ends.
void TsjtxForm::done(int r)
{
    FormClose();
    QDialog::done(r);
}
