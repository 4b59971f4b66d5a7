#include "data/kelvradm.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// The dataset members as the module's header declares them, in order.
QStringList declaredDatasets()
{
    QFile header(QStringLiteral(KELV_SOURCE_DIR "/src/data/kelvradm.h"));
    if (!header.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(header.readAll());
    static const QRegularExpression member(u"^\\s*Dataset\\s+(\\w+)\\s*\\{"_s, QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = member.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    return names;
}
} // namespace

// Declaring a dataset in the module registers it, so closing them all before a
// restore or compaction misses none.
TEST(DataModule, EveryDeclaredDatasetIsRegisteredInOrder)
{
    const QStringList declared = declaredDatasets();
    ASSERT_EQ(declared.size(), 50);
    for (const QString& n : declared)
        EXPECT_TRUE(n.startsWith(u"ADOQ_"_s) || n.startsWith(u"ADODS_"_s)) << n.toStdString();

    TkelvraDMForm dm;
    QStringList registered;
    for (const Dataset* d : dm.components()) {
        registered << d->name();
        EXPECT_EQ(d->parent(), &dm);
        EXPECT_EQ(&d->database(), &dm.mainADOC);
    }
    EXPECT_EQ(registered, declared);
}

TEST(DataModule, ClosingTheConnectionClosesEveryDataset)
{
    harness::TempDatabase t;
    t.db.close();
    TkelvraDMForm dm;
    dm.mainADOC.open(t.path, QString::fromLatin1(harness::kTestKey));
    for (Dataset* d : {&dm.ADODS_kcsz, &dm.ADODS_tmpskdj, &dm.ADOQ_tmppldjxx}) {
        d->setParam(u"xybh"_s, sentinelStudent());
        d->open();
    }
    dm.closeConnection();
    EXPECT_FALSE(dm.mainADOC.isOpen());
    for (const Dataset* d : dm.components())
        EXPECT_FALSE(d->isOpen()) << d->name().toStdString();
}
