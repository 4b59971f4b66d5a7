/*
 * Checks a grid widget that shows a table source: texts by field kind, column layout, the current
 * row kept in step both ways, click signals, and the colours it draws. Most tests use a small grid
 * that is really shown on a window, since clicks and pixel checks need real geometry. Later tests
 * count reads, held rows and paintings, to keep the grid from fetching or drawing more than it
 * needs. Those use a source that makes up its values, or a dataset on a temporary database read in
 * pages.
 */
#include "widgets/dbgrid.h"
#include "data/dataset.h"
#include "widgets/exporter.h"
#include "core/tablesource.h"

#include <QHeaderView>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/memorytable.h"
#include "support/readers.h"
#include "support/tempdb.h"

using namespace Qt::StringLiterals;

namespace {

using Field = harness::MemoryField;
using FakeSource = harness::MemoryTable;

// clang-format off
const QList<Field> kFields = {
    {u"编号"_s, FieldKind::Integer}, {u"姓名"_s, FieldKind::Text},     {u"学费"_s, FieldKind::Money},
    {u"日期"_s, FieldKind::DateTime}, {u"已交"_s, FieldKind::Bool},    {u"备注"_s, FieldKind::LongText},
};
// clang-format on
enum Col { Id, Name, Fee, Date, Paid, Note };

// The rows cover the cases the texts depend on: a date at midnight and one with a time, both truth
// values, and a third row that is Null but for its number.
QList<QVariantList> sampleRows()
{
    return {
        {qint64(1), u"张三"_s, QVariant::fromValue(Money::fromCents(150000)),
         QDateTime(QDate(2005, 12, 31), QTime(0, 0)), true, u"甲"_s},
        {qint64(2), u"李四"_s, QVariant::fromValue(Money::fromCents(3750)), QDateTime(QDate(2006, 1, 2), QTime(8, 30)),
         false, QVariant()},
        {qint64(3), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
}

struct Shown {
    // Declared before the grid, so the grid is destroyed first, while its source still exists.
    FakeSource src;
    DBGrid grid;
    Shown()
    {
        src.fields = kFields;
        src.rows = sampleRows();
        grid.setSource(&src);
        grid.resize(640, 200);
        grid.show();
        // ASSERT macros return from the function and cannot be used in a constructor, so a failure
        // here is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    QString text(int r, int c) const { return harness::cell(&grid, r, c); }
    QRect cell(int r, int c) const
    {
        // visualRect() counts from the viewport, but shot() takes the whole grid with its headers,
        // so the corner is mapped to the grid before pixels are looked up.
        const QRect v = grid.visualRect(grid.model()->index(r, c));
        return QRect(grid.viewport()->mapTo(&grid, v.topLeft()), v.size());
    }
    // One fixed pixel format, so that cut-out pieces of different shots can be compared as images.
    QImage shot() { return grid.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void click(int r, int c)
    {
        // An item view gets its mouse events through the viewport, whose coordinates visualRect()
        // already uses.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(r, c)).center());
    }
};

// The cell without its own right and bottom edge lines.
QRect interior(const QRect& r) { return QRect(r.topLeft(), r.size() - QSize(1, 1)); }

const QColor kGreen(50, 255, 50);
const QColor kOrange(255, 150, 50);

} // namespace

TEST(DBGrid, ColumnsFollowFieldsAndValuesShowByKind)
{
    Shown s;
    ASSERT_EQ(s.grid.model()->columnCount(), kFields.size());
    ASSERT_EQ(s.grid.model()->rowCount(), 3);
    for (int c = 0; c < kFields.size(); ++c)
        EXPECT_EQ(s.grid.model()->headerData(c, Qt::Horizontal).toString(), kFields[c].name);

    // A time of midnight is left out, so row 0 shows a bare date and row 1 date and time. Money
    // comes from cents: 3750 shows as 37.50.
    struct Case {
        int row, col;
        QString shown;
    };
    // clang-format off
    const Case cases[] = {
        {0, Id, u"1"_s},           {0, Name, u"张三"_s},
        {0, Fee, u"1500.00"_s},    {1, Fee, u"37.50"_s},
        {0, Date, u"2005-12-31"_s}, {1, Date, u"2006-01-02 08:30:00"_s},
        {0, Paid, u"是"_s},        {1, Paid, u"否"_s},
        {1, Note, u""_s},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(s.text(c.row, c.col), c.shown) << c.row << "," << c.col;
    // Starts after the number column, the one value the third row has.
    for (int c = Name; c < kFields.size(); ++c)
        EXPECT_EQ(s.text(2, c), QString()) << "Null in column " << c;

    s.grid.setSource(nullptr);
    EXPECT_EQ(s.grid.model()->rowCount(), 0);
    EXPECT_EQ(s.grid.model()->columnCount(), 0);

    // A dataset deleted while still shown leaves an empty grid, not a dangling one.
    {
        FakeSource gone;
        gone.fields = kFields;
        gone.rows = sampleRows();
        gone.current = 1;
        // This source is destroyed at the end of the block, while the grid still shows it.
        s.grid.setSource(&gone);
        EXPECT_EQ(s.grid.model()->rowCount(), 3);
    }
    EXPECT_EQ(s.grid.model()->rowCount(), 0);
    EXPECT_EQ(s.grid.source(), nullptr);
    // Drawing once more would touch the deleted source if the grid had kept a pointer to it
    // anywhere.
    s.shot();
}

TEST(DBGrid, RowChangedRefreshesThatRowAndResetRereadsShape)
{
    Shown s;
    QSignalSpy changed(s.grid.model(), &QAbstractItemModel::dataChanged);
    s.src.setValue(1, Name, u"王五"_s);
    // One signal for the whole row, spanning its first to its last column, and not one per cell.
    ASSERT_EQ(changed.count(), 1);
    const auto from = changed[0][0].value<QModelIndex>(), to = changed[0][1].value<QModelIndex>();
    EXPECT_EQ(from.row(), 1);
    EXPECT_EQ(to.row(), 1);
    EXPECT_EQ(from.column(), 0);
    EXPECT_EQ(to.column(), kFields.size() - 1);
    EXPECT_EQ(s.text(1, Name), u"王五"_s);

    // The new shape has one column where there were six; both the header and the cells must come
    // from the new fields.
    s.src.reload({{u"课程"_s, FieldKind::Text}}, {{u"英语"_s}}, 0);
    EXPECT_EQ(s.grid.model()->columnCount(), 1);
    EXPECT_EQ(s.grid.model()->rowCount(), 1);
    EXPECT_EQ(s.text(0, 0), u"英语"_s);
}

TEST(DBGrid, LayoutColumnsCentresSetsWidthsAndSurvivesReset)
{
    FakeSource src;
    src.fields = kFields;
    src.rows = sampleRows();
    DBGrid grid;
    // Screens lay out before or after opening; both must hold.
    grid.layoutColumns({0, 50, -1, 120});
    grid.setSource(&src);

    // Run after opening and again after a reset, since a reset of the model may drop what the
    // header was told about its columns.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(grid.horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
        EXPECT_TRUE(grid.isColumnHidden(Id));
        EXPECT_EQ(grid.columnWidth(Name), DBGrid::shownWidth(50));
        EXPECT_EQ(grid.columnWidth(Fee), DBGrid::kDefaultColumnWidth);
        EXPECT_EQ(grid.columnWidth(Date), DBGrid::shownWidth(120));
        EXPECT_FALSE(grid.isColumnHidden(Paid));
        EXPECT_EQ(grid.columnWidth(Paid), DBGrid::kDefaultColumnWidth);
    };
    check("after opening");
    src.reload(kFields, sampleRows().mid(0, 1), 0);
    check("after a reset");

    // A new layout replaces the old one entirely: the first column is shown again, and the second,
    // now without an entry, goes back to the default.
    grid.layoutColumns({30});
    EXPECT_FALSE(grid.isColumnHidden(Id));
    EXPECT_EQ(grid.columnWidth(Id), DBGrid::shownWidth(30));
    EXPECT_EQ(grid.columnWidth(Name), DBGrid::kDefaultColumnWidth);
}

TEST(DBGrid, SelectionAndSourceCurrentRowFollowEachOther)
{
    Shown s;
    auto selectedRow = [&] {
        const auto rows = s.grid.selectionModel()->selectedRows();
        // Gives the one selected row, -1 for none and -2 for more than one, so a selection of
        // several rows cannot pass for a match.
        return rows.size() == 1 ? rows[0].row() : rows.isEmpty() ? -1 : -2;
    };
    s.src.setCurrentRow(2);
    EXPECT_EQ(s.grid.currentIndex().row(), 2);
    EXPECT_EQ(selectedRow(), 2);

    s.click(0, Name);
    EXPECT_EQ(s.src.currentRow(), 0);
    EXPECT_EQ(selectedRow(), 0);

    // The key moves on from the row just clicked, 0 to 1, and the source has to follow the
    // keyboard as it does the mouse.
    QTest::keyClick(&s.grid, Qt::Key_Down);
    EXPECT_EQ(s.src.currentRow(), 1);
    EXPECT_EQ(selectedRow(), 1);

    // -1 means no current row, and the selection has to go with it.
    s.src.setCurrentRow(-1);
    EXPECT_EQ(selectedRow(), -1);

    // A reopened source brings its own current row; a hidden key column is
    // not where the grid puts its current cell.
    s.grid.layoutColumns({0});
    s.src.reload(kFields, sampleRows(), 1);
    EXPECT_EQ(selectedRow(), 1);
    // The first column is hidden, so the current cell lands in the next one.
    EXPECT_EQ(s.grid.currentIndex().column(), Name);
}

TEST(DBGrid, ClicksReportFieldAndWhetherItIsBool)
{
    Shown s;
    struct Click {
        int row;
        QString field;
        bool isBool;
        int sourceRow;
    };
    QList<Click> clicks;
    QObject::connect(&s.grid, &DBGrid::cellClicked, [&](int row, const QString& f, bool b) {
        // The source's current row is noted inside the handler, to show what a receiver of the
        // signal would find there.
        clicks.append({row, f, b, s.src.currentRow()});
    });
    QList<int> doubles;
    QObject::connect(&s.grid, &DBGrid::rowDoubleClicked, [&](int row) { doubles.append(row); });

    s.click(1, Paid);
    s.click(1, Paid); // same row again still reports: a tick column toggles twice
    s.click(0, Name);
    ASSERT_EQ(clicks.size(), 3);
    EXPECT_EQ(clicks[0].row, 1);
    EXPECT_EQ(clicks[0].field, u"已交"_s);
    EXPECT_TRUE(clicks[0].isBool);
    EXPECT_EQ(clicks[0].sourceRow, 1) << "current row is set before the signal";
    EXPECT_EQ(clicks[1].row, 1);
    EXPECT_EQ(clicks[2].field, u"姓名"_s);
    EXPECT_FALSE(clicks[2].isBool);
    EXPECT_EQ(clicks[2].sourceRow, 0);
    // Two clicks on the same cell are two clicks here, not a double click.
    EXPECT_TRUE(doubles.isEmpty());
    clicks.clear();

    // A double click arrives as a click and then the double-click event.
    s.click(2, Fee);
    QTest::mouseDClick(s.grid.viewport(), Qt::LeftButton, {}, s.grid.visualRect(s.grid.model()->index(2, Fee)).center());
    EXPECT_EQ(doubles, QList<int>{2});
    EXPECT_EQ(s.src.currentRow(), 2);
    // The one entry is from the click; the double-click event adds no second one, or a tick column
    // would toggle once too often.
    EXPECT_EQ(clicks.size(), 1);
}

TEST(DBGrid, DoubleClickBelowTheRowsIsTheGridsDoubleClickToo)
{
    Shown s;
    int any = 0;
    QList<int> rows;
    QObject::connect(&s.grid, &DBGrid::dblClick, [&] { ++any; });
    QObject::connect(&s.grid, &DBGrid::rowDoubleClicked, [&](int row) { rows.append(row); });
    const QPoint onRow = s.grid.visualRect(s.grid.model()->index(1, Name)).center();
    // Same column, five pixels above the viewport's lower edge, where three rows do not reach; the
    // assertion below makes sure of it.
    const QPoint below(onRow.x(), s.grid.viewport()->height() - 5);
    ASSERT_FALSE(s.grid.indexAt(below).isValid());

    s.click(1, Name);
    QTest::mouseDClick(s.grid.viewport(), Qt::LeftButton, {}, onRow);
    EXPECT_EQ(any, 1);
    EXPECT_EQ(rows, QList<int>{1});

    QTest::mouseDClick(s.grid.viewport(), Qt::LeftButton, {}, below);
    // dblClick counts both double clicks, while rowDoubleClicked stays with the one that hit a
    // row.
    EXPECT_EQ(any, 2);
    EXPECT_EQ(rows, QList<int>{1}) << "no row was double-clicked";

    // An empty grid signals it as well.
    s.src.reload(kFields, {}, -1);
    QTest::mouseDClick(s.grid.viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(any, 3);
}

TEST(DBGrid, IndicatorMarksTheCurrentRow)
{
    Shown s;
    // Joins the row headers' texts with bars: with three rows, no mark reads "||", and a mark on
    // the last row reads "||" followed by the arrow.
    auto marks = [&] {
        QStringList out;
        for (int r = 0; r < s.grid.model()->rowCount(); ++r)
            out << s.grid.model()->headerData(r, Qt::Vertical).toString();
        return out.join(u'|');
    };
    QSignalSpy changed(s.grid.model(), &QAbstractItemModel::headerDataChanged);
    // Starts from no current row, whatever the source began with.
    s.src.setCurrentRow(-1);
    EXPECT_EQ(marks(), u"||"_s);
    s.src.setCurrentRow(0);
    EXPECT_EQ(marks(), u"\u25B6||"_s);
    s.click(2, Name);
    EXPECT_EQ(marks(), u"||\u25B6"_s);
    // The header has to announce its changes, or the view would keep the old mark on screen; two
    // moves of the mark are at least two signals.
    EXPECT_GE(changed.count(), 2);
    s.src.reload(kFields, sampleRows(), 1);
    EXPECT_EQ(marks(), u"|\u25B6|"_s);
    s.src.setCurrentRow(-1);
    EXPECT_EQ(marks(), u"||"_s);
}

TEST(DBGrid, DrawsSelectedCellGreenWithRedTextAndOrangeEdgesElsewhere)
{
    for (GridVariant v : {GridVariant::A, GridVariant::B, GridVariant::C}) {
        SCOPED_TRACE(int(v));
        Shown s;
        s.grid.setVariant(v);
        // Row 0 is selected, and row 1 serves as the plain one below.
        s.src.setCurrentRow(0);
        const QImage img = s.shot();
        const QColor base = s.grid.palette().color(QPalette::Base);

        const QRect sel = s.cell(0, Name);
        // A point three pixels in from the right edge, clear of the short name at the left and of
        // the edge line, shows the cell's background.
        EXPECT_EQ(img.pixelColor(sel.right() - 3, sel.center().y()), kGreen);
        EXPECT_EQ(img.pixelColor(sel.center().x(), sel.bottom()), kGreen) << "no line when selected";
        bool redText = false;
        for (int y = sel.top(); y <= sel.bottom() && !redText; ++y)
            for (int x = sel.left(); x <= sel.right() && !redText; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Smoothed text is seldom pure red, so one pixel with strong red and weak green
                // and blue is enough.
                redText = c.red() > 200 && c.green() < 120 && c.blue() < 120;
            }
        EXPECT_TRUE(redText);

        const QRect plain = s.cell(1, Name);
        EXPECT_EQ(img.pixelColor(plain.right() - 3, plain.center().y()), base);
        // An unselected cell has its line on the bottom and right edges; the pixel at its top left
        // corner must stay free of it.
        EXPECT_EQ(img.pixelColor(plain.center().x(), plain.bottom()), kOrange);
        EXPECT_EQ(img.pixelColor(plain.right(), plain.center().y()), kOrange);
        EXPECT_NE(img.pixelColor(plain.left(), plain.top()), kOrange) << "top and left stay clear";
    }
}

TEST(DBGrid, VariantCDrawsBoolFieldsAsCheckBoxes)
{
    Shown s;
    s.grid.setVariant(GridVariant::C);
    // Selects the third row, so that the ticked and the unticked cell are both drawn unselected.
    s.src.setCurrentRow(2);
    QImage img = s.shot();
    // The edge lines are cut off, because they change with the selection while the box must not.
    const QImage ticked = img.copy(interior(s.cell(0, Paid)));
    const QImage unticked = img.copy(interior(s.cell(1, Paid)));
    EXPECT_NE(ticked, unticked);
    EXPECT_EQ(img.pixelColor(s.cell(0, Paid).center().x(), s.cell(0, Paid).bottom()), kOrange);

    // Selected or not, the box is the same; only the edge lines go.
    s.src.setCurrentRow(0);
    img = s.shot();
    EXPECT_EQ(img.copy(interior(s.cell(0, Paid))), ticked);
    EXPECT_NE(img.pixelColor(s.cell(0, Paid).center().x(), s.cell(0, Paid).bottom()), kOrange);

    // In A the same field is plain text.
    s.grid.setVariant(GridVariant::A);
    s.src.setCurrentRow(2);
    img = s.shot();
    // The same cell, unselected as in the first shot, so the difference comes from the variant
    // alone.
    EXPECT_NE(img.copy(interior(s.cell(0, Paid))), ticked);
}

namespace {
// A source of 20000 rows that stores none: each value is worked out from its place, and each read
// is counted.
class LargeSource : public TableSource {
public:
    // Mutable because valueAt() is const and still has to count.
    mutable int reads = 0;
    int cur = 0;
    int fieldCount() const override { return 3; }
    QString fieldName(int f) const override { return QString(u"列%1"_s).arg(f); }
    FieldKind fieldKind(int) const override { return FieldKind::Integer; }
    int rowCount() const override { return 20000; }
    QVariant valueAt(int r, int f) const override
    {
        ++reads;
        return qint64(r * 10 + f);
    }
    int currentRow() const override { return cur; }
    void setCurrentRow(int r) override
    {
        cur = r;
        // A source has to announce its new current row itself; the grid learns of it by this
        // signal.
        emit currentRowChanged(r);
    }
};
} // namespace

TEST(DBGrid, LargeSourceIsReadOnlyForTheRowsShown)
{
    LargeSource src;
    DBGrid grid;
    grid.setSource(&src);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.grab();
    // Jumps to the far end, which must not read the rows passed over.
    src.setCurrentRow(19999);
    grid.grab();
    EXPECT_EQ(grid.model()->rowCount(), 20000);
    // 19999 * 10 + 2 = 199992, so the last row shows its own values.
    EXPECT_EQ(grid.model()->index(19999, 2).data().toString(), u"199992"_s);
    // The table has 60000 values; two paintings of a 300 pixel high grid need a small part of
    // them. Code that looks at every row, for instance to measure it, would break this limit.
    EXPECT_LT(src.reads, 1000);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), DBGrid::kRowHeight);
}

namespace {
// A list over a table of a few thousand payments, read a page at a time.
struct PagedList {
    // Declared before the datasets, which work on its database, so it is created before them and
    // destroyed after them.
    harness::TempDatabase t;
    Dataset paged{t.db, u"paged"_s, u"select * from [学员交费记录] order by [交费日期] DESC"_s};
    Dataset whole{t.db, u"whole"_s, u"select * from [学员交费记录] order by [交费日期] DESC"_s};
    PagedList()
    {
        // One transaction for all rows, which avoids a commit for each insert.
        t.db.transaction([&] {
            // There are 28 different dates for 2000 rows, so about 71 rows share each date.
            // Sorting by date alone leaves their order open, which is where pages could repeat or
            // lose rows. The student number repeats after 50: i = 57 gives "000007".
            for (int i = 0; i < 2000; ++i)
                t.db.exec(u"insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[实收金额]) "
                          "values (:a,:b,:c,:d,:d)"_s,
                          {{u"a"_s, QString(u"%1"_s).arg(i % 50, 6, 10, QChar(u'0'))},
                           {u"b"_s, QString(u"李%1"_s).arg(i)},
                           {u"c"_s, QDateTime(QDate(2026, 3, 1 + i % 28), QTime(9, 0))},
                           {u"d"_s, QVariant::fromValue(Money::fromCents(100 * i))}});
        });
        // The page size is set before opening, so that the first read already goes by pages.
        paged.setPageSize(25);
        paged.open();
        whole.open();
    }
};
} // namespace

// The grid reads the pages it shows as it scrolls; what it shows, row by
// row, and what an export of the list writes, are the whole list's rows.
TEST(DBGrid, PagedListShowsAndExportsEveryRow)
{
    PagedList list;
    DBGrid grid;
    grid.setSource(&list.paged);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.grab();
    EXPECT_EQ(grid.model()->rowCount(), 2000);
    // The full row count is known while at most two pages of 25 are held.
    EXPECT_LE(list.paged.heldRows(), 50);
    grid.scrollToBottom();
    grid.grab();
    // The jump to the end may bring in further pages, but not those between.
    EXPECT_LE(list.paged.heldRows(), 100);
    DBGrid wholeGrid;
    wholeGrid.setSource(&list.whole);
    // Walks through the entire list, so that each page is read and every join between pages is
    // compared with the list read in one go.
    for (int r = 0; r < 2000; ++r)
        for (int c = 0; c < list.whole.fieldCount(); ++c)
            ASSERT_EQ(grid.model()->index(r, c).data(), wholeGrid.model()->index(r, c).data()) << r << "," << c;

    QTemporaryDir dir;
    const QList<int> fields = {1, 2, 3, 4, 5};
    for (const char* suffix : {"csv", "xlsx"}) {
        SCOPED_TRACE(suffix);
        const QString a = dir.filePath(u"paged."_s + QLatin1String(suffix));
        const QString b = dir.filePath(u"whole."_s + QLatin1String(suffix));
        // An empty string means the export succeeded; any other text makes the assertion fail.
        ASSERT_EQ(Exporter::write(list.paged, fields, a), QString());
        ASSERT_EQ(Exporter::write(list.whole, fields, b), QString());
        if (QLatin1String(suffix) == QLatin1String("csv")) {
            QFile fa(a), fb(b);
            ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
            const QByteArray written = fa.readAll();
            EXPECT_EQ(written, fb.readAll());
            // The heading line and 2000 rows, each ended by CR LF.
            EXPECT_EQ(written.count("\r\n"), 2001);
        } else {
            EXPECT_GT(QFileInfo(a).size(), 0);
        }
    }
    // After full passes by the comparison and both exports, at most 512 of the 2000 rows are still
    // held: pages have to be let go again.
    EXPECT_LE(list.paged.heldRows(), 8 * 64);
}

namespace {
// Counts the paintings of a widget.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints as usual.
        return false;
    }
};

// Lets the event loop run until a pass finds nothing more to do.
void settle()
{
    // Without waiting, a pass with nothing pending returns at once, so the fixed number costs
    // little; work that one pass posts is picked up by a later one.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
} // namespace

// A reset (a list read again: the same columns or others, more rows or
// fewer, the current row anywhere) repaints the rows once, laid out and
// scrolled to the current row, not again for every piece of the layout the
// view would leave to the event loop.
TEST(DBGrid, ResetRepaintsTheRowsOnce)
{
    QList<QVariantList> many;
    for (int i = 0; i < 60; ++i)
        many.append({qint64(i), QString(u"学员%1"_s).arg(i), QVariant(), QVariant(), false, QVariant()});
    struct Case {
        const char* what;
        QList<Field> fields;
        QList<QVariantList> rows;
        int current;
    };
    const QList<Field> other = {{u"课程"_s, FieldKind::Text}, {u"次数"_s, FieldKind::Integer}};
    // The order matters, as each reset starts from the state the case before it left: few rows to
    // many, back again, then other columns and no rows at all.
    const Case cases[] = {
        {"same columns, other rows", kFields, sampleRows().mid(0, 2), 1},
        {"many rows, current far down", kFields, many, 50},
        {"back to a few", kFields, sampleRows(), 0},
        {"other columns", other, {{u"英语"_s, qint64(3)}}, 0},
        {"empty", other, {}, -1},
    };
    Shown s;
    s.grid.layoutColumns({40, 90, 0, 120});
    PaintCount count;
    // The rows are painted on the viewport, so the filter sits there and not on the grid.
    s.grid.viewport()->installEventFilter(&count);
    // Paintings still due from showing the grid and laying it out are done with here, before the
    // counting starts.
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        count.paints = 0;
        s.src.reload(c.fields, c.rows, c.current);
        settle();
        // None would leave the old rows on screen; two or more would show a half-finished layout
        // first.
        EXPECT_EQ(count.paints, 1);
        EXPECT_EQ(s.grid.model()->rowCount(), c.rows.size());
        // The empty case has no current row to look for.
        if (c.current >= 0) {
            EXPECT_EQ(s.grid.currentIndex().row(), c.current);
            // The current row must have been scrolled into view, so row 50 of 60 is visible after
            // that single painting.
            EXPECT_TRUE(s.grid.viewport()->rect().contains(s.grid.visualRect(s.grid.currentIndex())));
        }
    }
    // The width given before the first reset still holds after all the cases, two of them with
    // other columns.
    EXPECT_EQ(s.grid.columnWidth(1), DBGrid::shownWidth(90));
}
