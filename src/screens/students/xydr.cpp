/*
 * Imports students from a sheet file in three stages: load reads the file into m_rows, showRows
 * lays it out under a row of field choosers, and recheck judges each student row by the fields
 * chosen. Changing a chooser runs recheck again, so the results, the list of refusals and the 导入
 * button follow the mapping. m_rows keeps the title row at index 0, while m_checked starts at the
 * first student; student r is thus m_rows[r + 1], m_checked[r] and grid row r + 1. BitBtn1Click
 * writes the students and reopens the roster if it was open.
 */
#include "screens/students/xydr.h"

#include "data/kelvradm.h"
#include "rules/students/sheetfile.h"
#include "widgets/choosers.h"
#include "widgets/formkit.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The chooser's entry for a column that is left out; mapping turns it into an empty field name.
const QString kNone = QStringLiteral("（不导入）");
const QColor kRefused(255, 228, 225);
const QColor kRefusedText(178, 34, 34);
const QColor kAccepted(0, 128, 0);
} // namespace

TxydrForm::TxydrForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xydrForm"));
    setWindowTitle(QStringLiteral("导入学员"));
    Edit1 = Kit::lineEdit(this, "Edit1");
    Edit1->setReadOnly(true);
    BitBtn3 = Kit::button(this, "BitBtn3", QStringLiteral("选择文件…"));
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setAlternatingRowColors(false);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Memo1 = Kit::memo(this, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(110);
    BitBtn1 = Kit::button(this, "BitBtn1", QStringLiteral("导入"));
    BitBtn2 = Kit::button(this, "BitBtn2", QStringLiteral("退出"));

    auto* file = new QHBoxLayout;
    file->addWidget(Kit::caption(this, QStringLiteral("文件：")));
    file->addWidget(Edit1, 1);
    file->addWidget(BitBtn3);
    auto* l = new QVBoxLayout(this);
    l->addLayout(file);
    l->addWidget(Kit::caption(this, QStringLiteral("第一行是文件各列导入为的字段（按列标题猜出，可以更改）；"
                                                   "红色的行不能导入，原因见“检查结果”。")));
    l->addWidget(StringGrid1, 1);
    l->addWidget(Label1);
    l->addWidget(Kit::caption(this, QStringLiteral("不能导入的行：")));
    l->addWidget(Memo1);
    l->addLayout(Kit::buttonRow({BitBtn1, BitBtn2}));
    resize(860, 560);

    Kit::onClick(BitBtn3, this, &TxydrForm::BitBtn3Click);
    Kit::onClick(BitBtn1, this, &TxydrForm::BitBtn1Click);
    Kit::onClick(BitBtn2, this, &QDialog::reject);
}

// With m_rows empty, showRows strips the grid and its recheck disables 导入, so nothing of an
// earlier file can be imported.
void TxydrForm::prepare()
{
    Edit1->clear();
    m_rows.clear();
    m_checked.clear();
    showRows();
    BitBtn3->setFocus();
}

void TxydrForm::BitBtn3Click()
{
    const QString path = Choosers::openFile(this, QStringLiteral("选择学员名单"),
                                            QStringLiteral(
                                                "学员名单 (*.xlsx *.csv);;Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"));
    if (!path.isEmpty())
        load(path);
}

// Both refusals return before any member is touched, so a file loaded earlier stays on screen and
// can still be imported.
bool TxydrForm::load(const QString& path)
{
    const SheetFile::Sheet sheet = SheetFile::read(path);
    if (!sheet.problem.isEmpty()) {
        Messages::error(QStringLiteral("无法读取文件 %1：%2").arg(path, sheet.problem));
        return false;
    }
    // One title row and at least one student are needed.
    if (sheet.rows.size() < 2) {
        Messages::error(QStringLiteral("文件 %1 中没有学员（第一行应为列标题）。").arg(path));
        return false;
    }
    Edit1->setText(path);
    m_rows = sheet.rows;
    showRows();
    return true;
}

void TxydrForm::showRows()
{
    StringGrid1->clear();
    // These pointers belong to the choosers of the previous grid; they are dropped with it so that
    // mapping doesn't read boxes of an earlier file.
    Mapping.clear();
    const QStringList titles = m_rows.value(0);
    const QList<QStringList> body = m_rows.mid(1);
    // One column more than the file for the result, and one row more than the students for the
    // choosers: 3 columns and 10 students give a grid of 4 by 11.
    StringGrid1->setColumnCount(int(titles.size()) + 1);
    StringGrid1->setRowCount(m_rows.isEmpty() ? 0 : int(body.size()) + 1);
    StringGrid1->setHorizontalHeaderLabels(QStringList{QStringLiteral("检查结果")} + titles);
    if (m_rows.isEmpty()) {
        recheck();
        return;
    }
    QStringList lines{QStringLiteral("导入为")};
    for (int r = 0; r < body.size(); ++r) {
        // Counts the title row as 1, so the first student is 第2行.
        lines.append(QStringLiteral("第%1行").arg(r + 2));
        for (int c = 0; c < titles.size(); ++c)
            StringGrid1->setItem(r + 1, c + 1, new QTableWidgetItem(body[r].value(c)));
    }
    StringGrid1->setVerticalHeaderLabels(lines);
    // Indexed by column below, so the guess must hold one entry for each title, empty where no
    // field was recognised.
    const QStringList guessed = StudentImport::guessMapping(titles);
    for (int c = 0; c < titles.size(); ++c) {
        auto* box = Kit::comboBox(StringGrid1, "ComboBox", QStringList{kNone} + StudentImport::fields());
        box->setObjectName(QStringLiteral("ComboBox%1").arg(c + 1));
        box->setCurrentText(guessed[c].isEmpty() ? kNone : guessed[c]);
        StringGrid1->setCellWidget(0, c + 1, box);
        Mapping.append(box);
        // Connected only after the guess is set; otherwise each new chooser would start a check
        // while Mapping is still incomplete.
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Kit::guarded([this] { recheck(); }); });
    }
    recheck();
    // Comes after recheck so that the refusal texts in the first column are measured too.
    StringGrid1->resizeColumnsToContents();
    StringGrid1->setColumnWidth(0, qMax(StringGrid1->columnWidth(0), 120));
}

// One entry per file column, in column order, because showRows appends the choosers from left to
// right.
QStringList TxydrForm::mapping() const
{
    QStringList out;
    for (const QComboBox* box : Mapping)
        out.append(box->currentText() == kNone ? QString() : box->currentText());
    return out;
}

// Rebuilds m_checked and everything shown from it. It also serves the empty state, where it clears
// the memo and asks for a file.
void TxydrForm::recheck()
{
    m_checked = m_rows.size() < 2 ? QList<StudentImport::Row>() : StudentImport::check(m_rows.mid(1), mapping());
    QStringList refused;
    int accepted = 0;
    for (int r = 0; r < m_checked.size(); ++r) {
        const StudentImport::Row& row = m_checked[r];
        const bool ok = row.refusal.isEmpty();
        auto* result = new QTableWidgetItem(ok ? QStringLiteral("可导入") : row.refusal);
        result->setForeground(ok ? kAccepted : kRefusedText);
        // Put in place before the colouring below, so the result cell takes the row's colour as
        // well. The table owns the item and deletes the one it replaces.
        StringGrid1->setItem(r + 1, 0, result);
        // An accepted row gets an empty brush, since it may still be red from an earlier mapping.
        for (int c = 0; c < StringGrid1->columnCount(); ++c)
            if (QTableWidgetItem* item = StringGrid1->item(r + 1, c))
                item->setBackground(ok ? QBrush() : QBrush(kRefused));
        if (ok)
            ++accepted;
        else
            refused.append(QStringLiteral("第%1行 %2：%3").arg(row.line).arg(row.student.name, row.refusal));
    }
    Memo1->setPlainText(refused.join(QLatin1Char('\n')));
    // For 10 students with 3 refused it reads 10, 7 and 3; the two parts add up to the total
    // because each row is counted in one of them.
    Label1->setText(m_checked.isEmpty() ? QStringLiteral("请选择要导入的文件（.xlsx 或 .csv）。")
                                        : QStringLiteral("共 %1 行：可导入 %2 行，不能导入 %3 行。")
                                              .arg(m_checked.size())
                                              .arg(accepted)
                                              .arg(refused.size()));
    BitBtn1->setEnabled(accepted > 0);
}

void TxydrForm::BitBtn1Click()
{
    int accepted = 0;
    for (const StudentImport::Row& r : m_checked)
        accepted += r.refusal.isEmpty() ? 1 : 0;
    if (accepted == 0) {
        Messages::error(QStringLiteral("没有可导入的学员！"));
        return;
    }
    const int refused = int(m_checked.size()) - accepted;
    if (!Messages::confirm(
            refused == 0
                ? QStringLiteral("确定导入这 %1 名学员吗？").arg(accepted)
                : QStringLiteral("确定导入 %1 名学员吗？另有 %2 行不能导入，将不导入。").arg(accepted).arg(refused)))
        return;
    // The roster, when it is showing, shows what the file holds afterwards.
    Dataset& roster = kelvraDMForm->ADODS_xyjbxx;
    // Remembered because the roster is closed for the writing and must be opened again only if it
    // was open before.
    const bool rosterShown = roster.isOpen();
    roster.close();
    int written = 0;
    try {
        // Takes the raw rows and the current mapping, not m_checked. The number reported at the
        // end is the one write returns, not the count confirmed above.
        written = StudentImport::write(m_rows.mid(1), mapping());
    } catch (...) {
        // Brings the roster back before the error travels on, so a failed import doesn't leave its
        // screen without a list.
        if (rosterShown)
            roster.open();
        throw;
    }
    if (rosterShown)
        roster.open();
    Messages::show(Messages::defaultCaption(), QStringLiteral("已导入 %1 名学员。").arg(written), MsgIcon::Information);
    accept();
}
