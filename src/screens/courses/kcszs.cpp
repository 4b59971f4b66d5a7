/*
 * Collects the fields of one catalogue course and stores them as a new row or over an existing
 * one. prepareAdd() or prepareEdit() must run before the dialog is shown: they fill the boxes and
 * set AddMode and EditId, which the save handler reads to choose between adding and updating.
 * Saving checks the input, gathers it into a Catalogue::Course, and writes it while the list's
 * shared dataset is closed.
 */
#include "screens/courses/kcszs.h"

#include "widgets/entermoves.h"
#include "app/forms.h"
#include "rules/courses/catalogue.h"
#include "screens/courses/kcsz.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/moneyedit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TkcszsForm::TkcszsForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("kcszsForm"));
    setWindowTitle(QStringLiteral("课程设置"));
    auto* group = new QGroupBox(QStringLiteral("课程内容"), this);
    // Counts fit a 32-bit integer whatever is typed or pasted.
    Edit1 = Kit::lineEdit(group, "Edit1");
    Edit2 = Kit::lineEdit(group, "Edit2");
    CheckBox1 = Kit::checkBox(group, "CheckBox1", QStringLiteral("开课时间："));
    DateEdit1 = Kit::dateEdit(group, "DateEdit1");
    DateEdit2 = Kit::dateEdit(group, "DateEdit2");
    // Nine digits give at most 999999999, below the 32-bit limit of 2147483647; a tenth digit
    // could pass it.
    Edit3 = Kit::digitsEdit(group, "Edit3", 9);
    CurrencyEdit1 = Kit::moneyEdit(group, "CurrencyEdit1");
    Edit4 = Kit::digitsEdit(group, "Edit4", 9);
    ComboBox1 = Kit::comboBox(group, "ComboBox1", {Catalogue::active(), Catalogue::disabled()});
    Edit5 = Kit::lineEdit(group, "Edit5");
    Kit::saveExitButtons(this, BitBtn1, BitBtn2);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("课程编号："), Edit1);
    form->addRow(QStringLiteral("课程名称："), Edit2);
    form->addRow(CheckBox1, DateEdit1);
    form->addRow(QStringLiteral("结束时间："), DateEdit2);
    form->addRow(QStringLiteral("有效次数："), Edit3);
    form->addRow(QStringLiteral("学    费："), CurrencyEdit1);
    form->addRow(QStringLiteral("课    时："), Edit4);
    form->addRow(QStringLiteral("课程状态："), ComboBox1);
    form->addRow(QStringLiteral("其它说明："), Edit5);
    auto* hint = new QLabel(QStringLiteral("不选开课时间为不限时间，有效次数为0为不限次数。"), group);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    auto* g = new QVBoxLayout(group);
    g->addLayout(form);
    g->addWidget(hint);
    auto* root = new QVBoxLayout(this);
    root->addWidget(group);
    root->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    // Takes the layout's own size but at least 380 px of width: a hint of 300 becomes 380, one of
    // 420 stays.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    EnterMovesFocus::install(
        {Edit1, Edit2, CheckBox1, DateEdit1, DateEdit2, Edit3, CurrencyEdit1, Edit4, ComboBox1, Edit5});
    Kit::takesChinese({Edit1, Edit2, Edit5});
    Kit::onClick(BitBtn1, this, &TkcszsForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, [this] { reject(); });
    Kit::on(CheckBox1, &QCheckBox::toggled, this, &TkcszsForm::CheckBox1MouseUp);
}

void TkcszsForm::setWindowDates(bool limited, const QDate& start, const QDate& end)
{
    DateEdit1->setDate(start);
    DateEdit2->setDate(end);
    CheckBox1->setChecked(limited);
    // setChecked() emits toggled only on a change. When the box already has the wanted state the
    // handler would not run, so it is called directly to bring the date boxes in line.
    CheckBox1MouseUp();
}

void TkcszsForm::CheckBox1MouseUp()
{
    DateEdit1->setEnabled(CheckBox1->isChecked());
    DateEdit2->setEnabled(CheckBox1->isChecked());
}

void TkcszsForm::prepareAdd()
{
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5})
        e->clear();
    ComboBox1->setCurrentIndex(0);
    CurrencyEdit1->setValue(Money());
    const QDate today = Clock::today();
    // A new course starts without a time limit, yet the disabled date boxes already hold a 30-day
    // span for when the box is ticked: 1 March gives 1 to 31 March.
    setWindowDates(false, today, today.addDays(30));
    Edit1->setEnabled(true);
    AddMode = true;
    EditId = 0;
    Edit1->setFocus();
}

bool TkcszsForm::prepareEdit(const Dataset& list)
{
    if (!list.isOpen() || list.isEmpty())
        return false;
    Edit1->setText(list.asString(QStringLiteral("课程编号")));
    Edit2->setText(list.asString(QStringLiteral("课程名称")));
    Edit3->setText(QString::number(list.asInt(QStringLiteral("有效次数"))));
    Edit4->setText(QString::number(list.asInt(QStringLiteral("课时"))));
    Edit5->setText(list.asString(QStringLiteral("其它说明")));
    // findText() gives -1 for a stored status that is not among the entries, and index -1 leaves
    // nothing selected.
    ComboBox1->setCurrentIndex(ComboBox1->findText(list.asString(QStringLiteral("课程状态"))));
    CurrencyEdit1->setValue(list.asMoney(QStringLiteral("学费")));
    // A null start date marks a course without a time limit; the stored end date is read only when
    // there is a start.
    if (!list.isNull(QStringLiteral("开课时间")))
        setWindowDates(true, list.asDateTime(QStringLiteral("开课时间")).date(),
                       list.asDateTime(QStringLiteral("结束时间")).date());
    else
        setWindowDates(false, Clock::today(), Clock::today().addDays(30));
    Edit1->setEnabled(false);
    AddMode = false;
    // The key is kept now because saving closes the dataset before the update and could not ask
    // its current row then.
    EditId = list.asInt(QStringLiteral("编号"));
    Edit2->setFocus();
    return true;
}

void TkcszsForm::BitBtn1Click()
{
    if (Edit1->text().trimmed().isEmpty()) {
        Messages::error(QStringLiteral("课程编号不能为空！"));
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        Messages::error(QStringLiteral("课程名称不能为空！"));
        Edit2->setFocus();
        return;
    }
    // Only an add is tested: on an edit the number box is disabled and holds the course's own
    // number.
    if (AddMode && Catalogue::numberTaken(Edit1->text())) {
        Messages::error(QStringLiteral("课程编号已存在！"));
        Edit1->setFocus();
        return;
    }
    // An empty count becomes a 0 the user can see, which for the sessions means no limit, as the
    // hint says.
    for (QLineEdit* e : {Edit3, Edit4})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));

    Catalogue::Course c;
    c.number = Edit1->text();
    c.name = Edit2->text();
    // The dates below are handed over even when the box is unticked; this flag tells whether the
    // course has a window.
    c.limited = CheckBox1->isChecked();
    c.start = DateEdit1->date();
    c.end = DateEdit2->date();
    c.sessions = Edit3->text().toLongLong();
    c.fee = CurrencyEdit1->value();
    c.hours = Edit4->text().toLongLong();
    c.status = ComboBox1->currentText();
    c.remark = Edit5->text();

    // The list shows what the file holds afterwards, also after a failed write.
    Dataset& list = kelvraDMForm->ADODS_kcsz;
    list.close();
    try {
        if (AddMode)
            Catalogue::add(c);
        else
            Catalogue::update(EditId, c);
    } catch (...) {
        // Reopened before the exception goes on, so the list behind is not left closed. accept()
        // is skipped, and this handler leaves the dialog open with its entries.
        list.open();
        throw;
    }
    list.open();
    accept();
}
