#include "data/kelvradm.h"
#include "support/harness.h"
#include "support/tempdb.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
QString source(const char* path)
{
    QFile file(QString::fromUtf8(KELV_SOURCE_DIR "/") + QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList matches(const QString& text, const QRegularExpression& pattern)
{
    QStringList names;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// The dataset members as the module's header declares them, in order.
QStringList declaredDatasets()
{
    static const QRegularExpression member(u"^\\s*Dataset\\s+(\\w+)\\s*;"_s, QRegularExpression::MultilineOption);
    return matches(source("src/data/kelvradm.h"), member);
}

// The datasets the module's constructor builds with their SQL texts, in order.
QStringList builtDatasets()
{
    static const QRegularExpression built(u"^\\s*(\\w+)\\{mainADOC,"_s, QRegularExpression::MultilineOption);
    return matches(source("src/data/kelvradm.cpp"), built);
}
} // namespace

// Declaring a dataset in the module (and building it with its text) registers
// it, so closing them all before a restore or compaction misses none.
TEST(DataModule, EveryDeclaredDatasetIsRegisteredInOrder)
{
    const QStringList declared = declaredDatasets();
    ASSERT_EQ(declared.size(), 51);
    for (const QString& n : declared)
        EXPECT_TRUE(n.startsWith(u"ADOQ_"_s) || n.startsWith(u"ADODS_"_s)) << n.toStdString();
    EXPECT_EQ(builtDatasets(), declared);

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
