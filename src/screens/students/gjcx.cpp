/*
 * Collects search criteria and turns the ticked ones into a filter expression for a dataset the
 * caller owns. Filling in an input ticks its check box through the change signals, and emptying it
 * removes the tick. On 确定 the check boxes alone decide what counts: each ticked one is read into a
 * list of criteria, RosterRules::advancedFilter joins them, and the result goes onto the dataset.
 * prepare comes before each showing, because it supplies the dataset and callback and wipes the
 * previous search.
 */
#include "screens/students/gjcx.h"

#include "widgets/entermoves.h"
#include "data/dataset.h"
#include "widgets/formkit.h"
#include "rules/students/rosterrules.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Lower limit of the four date boxes and their mark for "no date". The day itself can therefore
// not be used as a bound.
const QDate kEmptyDate(1900, 1, 1);
} // namespace

// Compares with the box's own minimum, so the answer is meaningful only for a box whose minimum
// was set aside as the empty mark, as dateBox does.
bool TgjcxForm::isEmpty(const QDateEdit* box) { return box->date() == box->minimumDate(); }

void TgjcxForm::clear(QDateEdit* box) { box->setDate(box->minimumDate()); }

TgjcxForm::TgjcxForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"gjcxForm"_s);
    setWindowTitle(u"高级查询"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);

    auto box = [panel](const char* name, const char16_t* text) {
        return Kit::checkBox(panel, name, QString::fromUtf16(text));
    };
    CheckBox1 = box("CheckBox1", u"学员编号");
    CheckBox2 = box("CheckBox2", u"学员姓名");
    CheckBox3 = box("CheckBox3", u"移动电话");
    CheckBox4 = box("CheckBox4", u"固定电话");
    CheckBox5 = box("CheckBox5", u"入学时间");
    CheckBox6 = box("CheckBox6", u"学员状态");
    CheckBox7 = box("CheckBox7", u"学员性别");
    CheckBox8 = box("CheckBox8", u"学员生日");
    CheckBox9 = box("CheckBox9", u"证件号码");
    CheckBox10 = box("CheckBox10", u"报名途径");
    CheckBox11 = box("CheckBox11", u"联系地址");
    CheckBox12 = box("CheckBox12", u"备注信息");
    Edit1 = Kit::lineEdit(panel, "Edit1");
    Edit2 = Kit::lineEdit(panel, "Edit2");
    Edit3 = Kit::lineEdit(panel, "Edit3");
    Edit4 = Kit::lineEdit(panel, "Edit4");
    Edit5 = Kit::lineEdit(panel, "Edit5");
    Edit6 = Kit::lineEdit(panel, "Edit6");
    Edit7 = Kit::lineEdit(panel, "Edit7");
    // FormCreate: the three lists; the operator may also type any text.
    ComboBox1 = Kit::comboBox(panel, "ComboBox1", {u"正常"_s, u"已毕业"_s}, true);
    ComboBox2 = Kit::comboBox(panel, "ComboBox2", {u"男"_s, u"女"_s}, true);
    ComboBox3 = Kit::comboBox(panel, "ComboBox3",
                              {u"无"_s, u"报纸"_s, u"门头广告"_s, u"互联网"_s, u"服务介绍"_s, u"其它"_s}, true);
    // Qt shows the special text in place of the date while a box stands at its minimum. It has to
    // be a space: an empty special text switches the feature off, and 1900 would show.
    auto dateBox = [panel](const char* name) {
        QDateEdit* d = Kit::dateEdit(panel, name);
        d->setMinimumDate(kEmptyDate);
        d->setSpecialValueText(u" "_s);
        return d;
    };
    DateEdit1 = dateBox("DateEdit1");
    DateEdit2 = dateBox("DateEdit2");
    DateEdit3 = dateBox("DateEdit3");
    DateEdit4 = dateBox("DateEdit4");

    auto range = [panel](QDateEdit* a, QDateEdit* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(a);
        row->addWidget(Kit::caption(panel, u"至"_s));
        row->addWidget(b);
        row->addStretch();
        return row;
    };
    auto* grid = new QGridLayout(panel);
    int r = 0;
    // r is shared by reference with wide, so the order of the calls below is the order of the rows
    // on screen.
    auto pair = [&](QCheckBox* a, QWidget* ai, QCheckBox* b, QWidget* bi) {
        grid->addWidget(a, r, 0);
        grid->addWidget(ai, r, 1);
        grid->addWidget(b, r, 2);
        grid->addWidget(bi, r, 3);
        ++r;
    };
    // Takes either a widget or a layout, with the other null; whichever is given spans the three
    // columns right of the check box.
    auto wide = [&](QCheckBox* a, QWidget* w, QLayout* l) {
        grid->addWidget(a, r, 0);
        if (w)
            grid->addWidget(w, r, 1, 1, 3);
        else
            grid->addLayout(l, r, 1, 1, 3);
        ++r;
    };
    pair(CheckBox1, Edit1, CheckBox2, Edit2);
    pair(CheckBox3, Edit3, CheckBox4, Edit4);
    wide(CheckBox5, nullptr, range(DateEdit1, DateEdit2));
    pair(CheckBox6, ComboBox1, CheckBox7, ComboBox2);
    wide(CheckBox8, nullptr, range(DateEdit3, DateEdit4));
    pair(CheckBox9, Edit5, CheckBox10, ComboBox3);
    wide(CheckBox11, Edit6, nullptr);
    wide(CheckBox12, Edit7, nullptr);

    BitBtn1 = Kit::button(this, "BitBtn1", u"确定"_s);
    BitBtn2 = Kit::button(this, "BitBtn2", u"取消"_s);
    auto* root = new QVBoxLayout(this);
    root->addWidget(panel);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));

    // clang-format off
    const QList<std::pair<QLineEdit*, QCheckBox*>> edits = {
        {Edit1, CheckBox1}, {Edit2, CheckBox2}, {Edit3, CheckBox3}, {Edit4, CheckBox4},
        {Edit5, CheckBox9}, {Edit6, CheckBox11}, {Edit7, CheckBox12}};
    // clang-format on
    for (const auto& [edit, check] : edits)
        connect(edit, &QLineEdit::textChanged, this, [this, check](const QString& t) { inputChanged(check, t); });
    // clang-format off
    const QList<std::pair<QComboBox*, QCheckBox*>> lists = {
        {ComboBox1, CheckBox6}, {ComboBox2, CheckBox7}, {ComboBox3, CheckBox10}};
    // clang-format on
    for (const auto& [list, check] : lists)
        connect(list, &QComboBox::currentTextChanged, this, [this, check](const QString& t) { inputChanged(check, t); });
    // Both ends of a range share one check box, so either change looks at both boxes again.
    // Clearing one end keeps the tick while the other still holds a date.
    for (QDateEdit* d : {DateEdit1, DateEdit2})
        connect(d, &QDateEdit::dateChanged, this, [this] { datesChanged(CheckBox5, DateEdit1, DateEdit2); });
    for (QDateEdit* d : {DateEdit3, DateEdit4})
        connect(d, &QDateEdit::dateChanged, this, [this] { datesChanged(CheckBox8, DateEdit3, DateEdit4); });

    // Enter moves to the next control, as in every entry dialog.
    // clang-format off
    EnterMovesFocus::install({CheckBox1, Edit1, CheckBox2, Edit2, CheckBox3, Edit3, CheckBox4, Edit4, CheckBox5,
                              DateEdit1, DateEdit2, CheckBox6, ComboBox1, CheckBox7, ComboBox2, CheckBox8, DateEdit3,
                              DateEdit4, CheckBox9, Edit5, CheckBox10, ComboBox3, CheckBox11, Edit6, CheckBox12,
                              Edit7});
    // clang-format on
    Kit::onClick(BitBtn1, this, &TgjcxForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
    Kit::takesChinese({Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7});
}

// Text of blanks alone counts as empty and removes the tick. The operator can still untick a box
// by hand afterwards; the text then stays but is left out of the search.
void TgjcxForm::inputChanged(QCheckBox* box, const QString& text) { box->setChecked(!text.trimmed().isEmpty()); }

void TgjcxForm::datesChanged(QCheckBox* box, const QDateEdit* from, const QDateEdit* to)
{
    box->setChecked(!(isEmpty(from) && isEmpty(to)));
}

// Keeps a bare pointer to list, so the dataset must live for as long as the dialog can be
// confirmed.
void TgjcxForm::prepare(Dataset& list, std::function<void()> applied)
{
    m_list = &list;
    m_applied = std::move(applied);
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox3})
        c->setEditText(QString());
    for (QDateEdit* d : {DateEdit1, DateEdit2, DateEdit3, DateEdit4})
        clear(d);
    // Comes after the inputs are emptied, and is needed besides the signals: an input that was
    // already empty reports no change, so a tick set by hand over it would survive into the next
    // search.
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8,
                         CheckBox9, CheckBox10, CheckBox11, CheckBox12})
        c->setChecked(false);
    Edit1->setFocus();
}

void TgjcxForm::BitBtn1Click()
{
    using Criterion = RosterRules::Criterion;
    using Test = Criterion::Test;
    // Filled in a fixed order: contains criteria first, then equals, then date ranges, whatever
    // order the operator ticked them in.
    QList<Criterion> ticked;
    // clang-format off
    const QList<std::tuple<QCheckBox*, QString, QString>> texts = {
        {CheckBox1, u"学员编号"_s, Edit1->text()},        {CheckBox2, u"学员姓名"_s, Edit2->text()},
        {CheckBox3, u"移动电话"_s, Edit3->text()},        {CheckBox4, u"固定电话"_s, Edit4->text()},
        {CheckBox9, u"证件号码"_s, Edit5->text()},        {CheckBox11, u"联系地址"_s, Edit6->text()},
        {CheckBox12, u"备注信息"_s, Edit7->text()},
    };
    // clang-format on
    for (const auto& [box, column, text] : texts)
        if (box->isChecked())
            ticked.append({column, Test::Contains, text.trimmed()});
    // The operator may type into these lists, so the current text is read rather than an index; an
    // entry outside the list works as a criterion too.
    const QList<std::tuple<QCheckBox*, QString, QString>> lists = {
        {CheckBox6, u"学员状态"_s, ComboBox1->currentText()},
        {CheckBox7, u"学员性别"_s, ComboBox2->currentText()},
        {CheckBox10, u"报名途径"_s, ComboBox3->currentText()},
    };
    for (const auto& [box, column, text] : lists)
        if (box->isChecked())
            ticked.append({column, Test::Equals, text.trimmed()});
    const QList<std::tuple<QCheckBox*, QString, QDateEdit*, QDateEdit*>> ranges = {
        {CheckBox5, u"入学时间"_s, DateEdit1, DateEdit2},
        {CheckBox8, u"学员生日"_s, DateEdit3, DateEdit4},
    };
    // Each end that is filled in adds its own criterion. With 入学时间 from 2024-03-01 and no end
    // date, only AtLeast is added; with both dates, AtLeast and AtMost; with a tick set by hand
    // over two blank boxes, nothing.
    for (const auto& [box, column, from, to] : ranges) {
        if (!box->isChecked())
            continue;
        // The bound is passed as the text the box shows, so the display format of the date boxes
        // is part of what advancedFilter receives. Changing one means checking the other.
        if (!isEmpty(from))
            ticked.append({column, Test::AtLeast, from->text()});
        if (!isEmpty(to))
            ticked.append({column, Test::AtMost, to->text()});
    }

    if (m_list) {
        // Switched off before the new expression is known, so an earlier search does not linger:
        // if the expression comes out empty, the list stays unfiltered.
        m_list->setFiltered(false);
        const QString expression = RosterRules::advancedFilter(ticked);
        if (!expression.isEmpty()) {
            m_list->setFilter(expression);
            m_list->setFiltered(true);
        }
    }
    // Runs once the list has its final filter state and before the dialog closes, also when no
    // filter was set.
    if (m_applied)
        m_applied();
    accept();
}
