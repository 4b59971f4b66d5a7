#include "widgets/choosers.h"
#include "widgets/dbgrid.h"
#include "widgets/exporter.h"
#include "support/harness.h"
#include "support/memorytable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using harness::MemoryTable;

namespace {
MemoryTable roster()
{
    return MemoryTable({{u"编号"_s, FieldKind::Integer},
                        {u"学员编号"_s, FieldKind::Text},
                        {u"学员姓名"_s, FieldKind::Text},
                        {u"学费"_s, FieldKind::Money},
                        {u"入学时间"_s, FieldKind::DateTime},
                        {u"备注"_s, FieldKind::LongText}},
                       {{7, u"0001"_s, u"张三"_s, QVariant::fromValue(Money::fromCents(150050)),
                         QDateTime(QDate(2026, 9, 1), QTime(0, 0)), u"说\"好\"的,下周"_s},
                        {8, u"0002"_s, u"李四"_s, QVariant(), QVariant(), QVariant()}});
}
} // namespace

TEST(Exporter, CsvHoldsTheShownColumnsAsTheGridShowsThem)
{
    MemoryTable t = roster();
    DBGrid grid;
    grid.setSource(&t);
    grid.layoutColumns({0, 60, 60, 60, 90, 120});
    const QList<int> shown = Exporter::shownFields(&grid);
    EXPECT_EQ(shown, (QList<int>{1, 2, 3, 4, 5}));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"roster.csv"_s);
    EXPECT_EQ(Exporter::write(t, shown, path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              u"学员编号,学员姓名,学费,入学时间,备注\r\n"
              u"0001,张三,1500.50,2026-09-01,\"说\"\"好\"\"的,下周\"\r\n"
              u"0002,李四,,,\r\n"_s);
}

TEST(Exporter, WorkbookIsWrittenAndAFailureKeepsTheEarlierFile)
{
    MemoryTable t = roster();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"roster.xlsx"_s);
    EXPECT_EQ(Exporter::write(t, {1, 2, 3, 4}, path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK");
    EXPECT_FALSE(QFile::exists(path + u".part"_s));
    f.close();

    const QString missing = dir.filePath(u"no/such/folder/roster.xlsx"_s);
    EXPECT_NE(Exporter::write(t, {1}, missing), QString());
    EXPECT_NE(Exporter::write(t, {1}, dir.filePath(u"no/such/folder/roster.csv"_s)), QString());
}

TEST(Exporter, ExportGridAsksForTheFileAndReports)
{
    MemoryTable t = roster();
    DBGrid grid;
    grid.setSource(&t);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"名单"_s);
    harness::MessageRecorder messages;
    for (const QString& answer : {QString(), path}) {
        SCOPED_TRACE(answer.toStdString());
        messages.clear();
        Choosers::setHandler([&](Choosers::Kind, const QString&) { return answer; });
        Exporter::exportGrid(nullptr, &grid, u"学员名单"_s);
        Choosers::setHandler({});
        if (answer.isEmpty()) {
            EXPECT_EQ(messages.count(), 0);
        } else {
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.lastText(), u"数据已导出到文件："_s + path + u".xlsx"_s);
            EXPECT_TRUE(QFile::exists(path + u".xlsx"_s));
        }
    }
}
