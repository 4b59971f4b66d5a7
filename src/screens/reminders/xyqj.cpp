/*
 * Lists the leave records in a grid and filters them by a date range and a student's number or
 * name. Adding and changing go to xyqjsForm, which is prepared with mode 1 and calls refreshList()
 * back after saving; deleting happens here on the current row. prepare() opens the shared dataset
 * before a showing and done() closes it, dropping the filter, so the next use does not inherit a
 * query.
 */
#include "screens/reminders/xyqj.h"

#include "app/forms.h"
#include "data/kelvradm.h"
#include "core/clock.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"
#include "widgets/modal.h"
#include "rules/reminders/leaves.h"
#include "screens/reminders/xyqjs.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kWidths[] = {0, 70, 70, 130, 120, 70, 70, 70, 70, 150};
Dataset& records() { return kelvraDMForm->ADODS_xyqjjl; }

QPushButton* flatButton(QWidget* parent, const char* name, const QString& text)
{
    QPushButton* b = Kit::button(parent, name, text);
    b->setFlat(true);
    b->setFixedWidth(80);
    return b;
}
} // namespace

TxyqjForm::TxyqjForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xyqjForm"));
    setWindowTitle(QStringLiteral("学员请假管理"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    SpeedButton1 = flatButton(this, "SpeedButton1", QStringLiteral("增加"));
    SpeedButton2 = flatButton(this, "SpeedButton2", QStringLiteral("修改"));
    SpeedButton3 = flatButton(this, "SpeedButton3", QStringLiteral("删除"));
    SpeedButton4 = flatButton(this, "SpeedButton4", QStringLiteral("退出"));
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        bar->addWidget(b);
    bar->addStretch();

    Edit1 = Kit::lineEdit(this, "Edit1");
    DateEdit1 = Kit::dateEdit(this, "DateEdit1");
    DateEdit2 = Kit::dateEdit(this, "DateEdit2");
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("查询"));
    auto* query = new QHBoxLayout;
    query->addWidget(Kit::caption(this, QStringLiteral("学员编号或姓名：")));
    query->addWidget(Edit1);
    query->addWidget(Kit::caption(this, QStringLiteral("开始日期：")));
    query->addWidget(DateEdit1);
    query->addWidget(Kit::caption(this, QStringLiteral("至")));
    query->addWidget(DateEdit2);
    query->addWidget(BitBtn1);
    query->addStretch();

    DBGrid1 = Kit::grid(this, "DBGrid1", &records(), kWidths);
    auto* root = new QVBoxLayout(this);
    root->addLayout(bar);
    root->addLayout(query);
    root->addWidget(DBGrid1, 1);
    resize(880, 480);

    Kit::takesChinese({Edit1});
    Kit::onClick(SpeedButton1, this, &TxyqjForm::SpeedButton1Click);
    Kit::onClick(SpeedButton2, this, &TxyqjForm::SpeedButton2Click);
    Kit::onClick(SpeedButton3, this, &TxyqjForm::SpeedButton3Click);
    Kit::onClick(SpeedButton4, this, [this] { reject(); });
    Kit::onClick(BitBtn1, this, &TxyqjForm::BitBtn1Click);
    Kit::on(DBGrid1, &DBGrid::dblClick, this, &TxyqjForm::DBGrid1DblClick);
}

// A filter is dropped before opening, so the list starts with the records unfiltered. The two
// dates are only proposed values and take effect when the query button is pressed.
void TxyqjForm::prepare()
{
    Dataset& ds = records();
    ds.closeFiltered();
    ds.open();
    Edit1->clear();
    DateEdit1->setDate(Clock::today());
    DateEdit2->setDate(Clock::today());
}

// Closing and opening again rereads the rows. The filter is not touched, which keeps a query in
// force; closeFiltered() would lose it.
void TxyqjForm::refreshList()
{
    records().close();
    records().open();
}

void TxyqjForm::BitBtn1Click()
{
    Dataset& ds = records();
    // Filtering is off while the filter text is replaced, so the new condition takes effect in one
    // step at the end.
    ds.setFiltered(false);
    ds.setFilter(Leaves::recordsFilter(DateEdit1->date(), DateEdit2->date(), Edit1->text()));
    ds.setFiltered(true);
}

void TxyqjForm::SpeedButton1Click()
{
    // Without a student the dialog leaves its number box enabled and shows the search button, so
    // the user picks one there. Mode 1 makes it refresh this list after the save.
    xyqjsForm->prepareNew(1, nullptr);
    Modal::run(xyqjsForm);
}

// Copies the current row into plain values before the dialog opens. The dialog therefore does not
// depend on this dataset, which is closed and reopened during the save.
void TxyqjForm::SpeedButton2Click()
{
    const Dataset& ds = records();
    if (!ds.isOpen() || ds.isEmpty())
        return;
    const Leaves::Student s{ds.asString(QStringLiteral("学员编号")), ds.asString(QStringLiteral("学员姓名")),
                            ds.asString(QStringLiteral("联系电话")), ds.asString(QStringLiteral("证件号码"))};
    // The dialog works in whole days, so only the date part of the stored values is passed on.
    const Leaves::Period p{ds.asDateTime(QStringLiteral("开始日期")).date(),
                           ds.asDateTime(QStringLiteral("结束日期")).date(), ds.asString(QStringLiteral("备注"))};
    xyqjsForm->prepareChange(1, s, ds.asInt(QStringLiteral("编号")), p);
    Modal::run(xyqjsForm);
}

void TxyqjForm::DBGrid1DblClick() { SpeedButton2Click(); }

void TxyqjForm::SpeedButton3Click()
{
    Dataset& ds = records();
    // With no current row there is nothing to delete, and the question is not asked.
    if (!ds.isOpen() || ds.isEmpty())
        return;
    if (Messages::confirm(QStringLiteral("确定删除本记录吗？"), QStringLiteral("删除")))
        ds.deleteCurrent();
}

// Runs for the exit button and the window's close button alike, since both reach done() through
// reject().
void TxyqjForm::done(int result)
{
    records().closeFiltered();
    QDialog::done(result);
}
