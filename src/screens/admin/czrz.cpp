/*
 * Shows the log entries of a date range, narrowed by operator and student number, and prints or
 * exports them. prepare comes before showing the dialog: it fills the boxes and runs the first
 * query through BitBtn1Click, the same slot the 查询 button calls. The statement is fixed and the
 * filters are its parameters, so a query only reopens ADOQ_czrz, which feeds both the grid and the
 * report. m_period remembers the dates of the last query that ran, for the printed heading.
 */
#include "screens/admin/czrz.h"

#include "core/clock.h"
#include "core/listreport.h"
#include "core/values.h"
#include "data/kelvradm.h"
#include "rules/admin/operators.h"
#include "widgets/exporter.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QLabel>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// One width per column of the select, in its order, starting with 编号; a change to the select needs
// one here too.
constexpr int kWidths[] = {0, 130, 70, 70, 70, 520};
// Added first in prepare; BitBtn1Click knows it by its index, not by this text.
const QString kEveryone = QStringLiteral("全部");

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon)
{
    QToolButton* b = Kit::toolButton(parent, name, text, QApplication::style()->standardIcon(icon),
                                     Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(32, 32));
    b->setFixedSize(80, 60);
    return b;
}

// Goes by the text in the box, not by date(), which would hand back the last valid date while the
// text is half typed. The box has to show its date as yyyy-MM-dd for this to work.
QDate boxDate(const QDateEdit* box) { return QDate::fromString(box->text().trimmed(), QStringLiteral("yyyy-MM-dd")); }
} // namespace

// An empty :czy or :xybh makes its condition true for each row, which is how a filter is left out.
// 编号 in the order settles entries with the same time. The data module must exist before this form,
// since the dataset is bound to its connection here.
TczrzForm::TczrzForm(QWidget* parent)
    : QDialog(parent),
      ADOQ_czrz(kelvraDMForm->mainADOC, QStringLiteral("ADOQ_czrz"),
                QStringLiteral("select [编号],[操作时间],[操作员],[操作类型],[学员编号],[内容] from [操作日志] "
                               "where [操作时间]>=:time1 and [操作时间]<=:time2 and (:czy='' or [操作员]=:czy) "
                               "and (:xybh='' or [学员编号]=:xybh) order by [操作时间],[编号]"),
                this),
      QuickRep1(new Report(QStringLiteral("操作日志"), this))
{
    setObjectName(QStringLiteral("czrzForm"));
    setWindowTitle(QStringLiteral("操作日志"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(900, 520);

    SpeedButton1 = toolButton(this, "SpeedButton1", QStringLiteral("打印"), QStyle::SP_FileDialogDetailedView);
    SpeedButton2 = toolButton(this, "SpeedButton2", QStringLiteral("导出"), QStyle::SP_DialogOpenButton);
    SpeedButton3 = toolButton(this, "SpeedButton3", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3})
        tools->addWidget(b);
    tools->addStretch();

    DateEdit1 = Kit::dateEdit(this, "DateEdit1");
    DateEdit2 = Kit::dateEdit(this, "DateEdit2");
    ComboBox1 = Kit::comboBox(this, "ComboBox1");
    Edit1 = Kit::lineEdit(this, "Edit1");
    Edit1->setMaximumWidth(120);
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("查询"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(Kit::caption(this, QStringLiteral("操作日期：")));
    bar->addWidget(DateEdit1);
    bar->addWidget(Kit::caption(this, QStringLiteral("至")));
    bar->addWidget(DateEdit2);
    bar->addSpacing(8);
    bar->addWidget(Kit::caption(this, QStringLiteral("操作员：")));
    bar->addWidget(ComboBox1);
    bar->addSpacing(8);
    bar->addWidget(Kit::caption(this, QStringLiteral("学员编号：")));
    bar->addWidget(Edit1);
    bar->addWidget(BitBtn1);
    bar->addStretch();

    DBGrid1 = Kit::grid(this, "DBGrid1", &ADOQ_czrz, kWidths, GridVariant::B);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addLayout(tools);
    root->addLayout(bar);
    root->addWidget(DBGrid1, 1);

    auto s = [](const char16_t* t) { return QString::fromUtf16(t); };
    // Set apart from the grid's columns: 编号 is left out and the widths are the page's own, with 内容
    // at 380 against 520 on screen.
    const QList<ListReport::Column> columns = {
        {s(u"操作时间"), s(u"操作时间"), 120},      {s(u"操作员"), s(u"操作员"), 70},
        {s(u"操作类型"), s(u"操作类型"), 70},       {s(u"学员编号"), s(u"学员编号"), 70},
        {s(u"内容"), s(u"内容"), 380, false, true},
    };
    const ListReport::Parts parts = ListReport::build(QuickRep1, QStringLiteral("操作日志"), columns,
                                                      QStringLiteral("操作日期："));
    // Kept because their texts are filled in at each print.
    QRLabel4 = parts.period;
    QRLabel5 = parts.printedAt;
    QuickRep1->setDataSource(&ADOQ_czrz);

    Kit::onClick(BitBtn1, this, &TczrzForm::BitBtn1Click);
    Kit::onClick(SpeedButton1, this, &TczrzForm::SpeedButton1Click);
    Kit::onClick(SpeedButton2, this, &TczrzForm::SpeedButton2Click);
    Kit::onClick(SpeedButton3, this, &TczrzForm::SpeedButton3Click);
    // finished comes however the dialog is ended, by the button or by the window's close box, so
    // the dataset is closed either way.
    Kit::on(this, &QDialog::finished, this, &TczrzForm::FormClose);
}

void TczrzForm::prepare()
{
    const QDate today = Clock::today();
    // On the 17th this gives the 1st to the 17th.
    DateEdit1->setDate(QDate(today.year(), today.month(), 1));
    DateEdit2->setDate(today);
    // Operators deleted since still name their rows.
    QStringList names = Operators::names();
    // A scratch dataset that other code, such as StudentRules, opens with its own SQL, so it is
    // closed as soon as the names are read.
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select distinct [操作员] from [操作日志] order by [操作员]"));
    // Current operators keep their place and names found only in the log follow. Entries with a
    // blank operator add no choice; they show under 全部 only.
    for (q.first(); !q.eof(); q.next())
        if (const QString n = q.asString(QStringLiteral("操作员")); !n.isEmpty() && !names.contains(n))
            names.append(n);
    q.close();
    // The form can be prepared again, and without this the names would pile up.
    ComboBox1->clear();
    ComboBox1->addItem(kEveryone);
    ComboBox1->addItems(names);
    ComboBox1->setCurrentIndex(0);
    Edit1->clear();
    BitBtn1Click();
}

void TczrzForm::BitBtn1Click()
{
    const QDate first = boxDate(DateEdit1);
    const QDate last = boxDate(DateEdit2);
    // The first bad box is named and focused. Leaving before the reopen keeps the old rows and
    // their m_period together.
    if (QDateEdit* bad = !first.isValid() ? DateEdit1 : !last.isValid() ? DateEdit2 : nullptr) {
        Messages::error(QStringLiteral("查询日期不正确，请按yyyy-mm-dd输入日期！"));
        bad->setFocus();
        return;
    }
    // Index 0 is 全部, and -1 means nothing is chosen; both pass an empty name, which switches the
    // operator filter off.
    const QString who = ComboBox1->currentIndex() <= 0 ? QString() : ComboBox1->currentText();
    // The range takes in both days whole, from 00:00:00 on the first to 23:59:59 on the last, so
    // the same date in both boxes finds that day's entries.
    ADOQ_czrz.reopen({{QStringLiteral("time1"), QDateTime(first, QTime(0, 0, 0))},
                      {QStringLiteral("time2"), QDateTime(last, QTime(23, 59, 59))},
                      {QStringLiteral("czy"), who},
                      {QStringLiteral("xybh"), Edit1->text().trimmed()}});
    // Set after the reopen, so that a query that throws leaves the former period standing.
    m_period = Values::dateText(first) + QStringLiteral(" 至 ") + Values::dateText(last);
}

void TczrzForm::SpeedButton1Click()
{
    // The boxes may have been changed since the last query, so the heading takes the dates of the
    // rows shown and not those in the boxes.
    QRLabel4->setText(m_period);
    QRLabel5->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QuickRep1->preview();
}

void TczrzForm::SpeedButton2Click() { Exporter::exportGrid(this, DBGrid1, QStringLiteral("操作日志")); }

void TczrzForm::SpeedButton3Click() { reject(); }

void TczrzForm::FormClose() { ADOQ_czrz.close(); }
