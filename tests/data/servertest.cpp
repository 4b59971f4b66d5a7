// What only a server does: several desks on one database, connections
// that go away, and the connection settings.
#include "data/database.h"
#include "data/engine.h"
#include "data/pgengine.h"
#include "data/schema.h"
#include "support/tempdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

using harness::EngineKind;
using harness::TempDatabase;

namespace {

// Despite its name it reads whatever single integer the query yields: tests below also pass it a
// query for a stored key or a remaining number, not just count(*).
qint64 count(Database& db, const QString& sql) { return Values::asInt(db.scalar(sql)); }

// Sets an environment variable for the scope of a test.
struct ScopedEnv {
    // A null value, such as {} at the call, unsets the variable. The old state is taken in the
    // initializers, before the body changes anything. m_had is kept apart from m_old because
    // qgetenv gives an empty array both for an unset variable and for one set to nothing.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name),
          m_had(qEnvironmentVariableIsSet(name)),
          m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Guards on one variable may be nested: locals are destroyed in reverse order, so the inner
    // one puts back what the outer one had set, and the outer one then restores the original.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // The pointer is kept, not the text, so the name must outlive the guard; string literals do.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(ServerSettings, TheNetworkNeedsTheCertificateCheckedAndNoPasswordIsWritten)
{
    // libpq takes these variables as defaults for connection settings, so they are cleared to let
    // each case depend on its own string.
    const ScopedEnv host("PGHOST", {}), mode("PGSSLMODE", {}), address("PGHOSTADDR", {});
    struct Case {
        QString conninfo;
        QString want; // empty: refused
    };
    // A host name or hostaddr without sslmode gains verify-full, and an sslmode already given is
    // kept. A socket directory or no host at all leaves the string unchanged. A password in the
    // string, or a string that cannot be parsed, is refused.
    const std::vector<Case> cases = {
        {u"host=db.school.example dbname=kelv user=desk"_s,
         u"host=db.school.example dbname=kelv user=desk sslmode=verify-full"_s},
        {u"hostaddr=10.1.2.3 dbname=kelv"_s, u"hostaddr=10.1.2.3 dbname=kelv sslmode=verify-full"_s},
        {u"host=db.school.example sslmode=require"_s, u"host=db.school.example sslmode=require"_s},
        {u"host=/var/run/postgresql dbname=kelv"_s, u"host=/var/run/postgresql dbname=kelv"_s},
        {u"dbname=kelv"_s, u"dbname=kelv"_s},
        {u"host=db.school.example password=secret"_s, {}},
        {u"host='unterminated"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conninfo.toStdString());
        if (c.want.isEmpty()) {
            try {
                PgEngine::effectiveConninfo(c.conninfo);
                ADD_FAILURE() << "accepted";
            } catch (const DbError& e) {
                EXPECT_EQ(e.code(), EngineCode::kRefused);
                // The error may be shown or logged, so it must not repeat the password from the
                // conninfo it refuses.
                EXPECT_FALSE(e.text().contains(u"secret"_s));
            }
            continue;
        }
        EXPECT_EQ(PgEngine::effectiveConninfo(c.conninfo), c.want);
    }
}

TEST(ServerSettings, APasswordFileOthersCanReadIsRefusedInWords)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"pgpass"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("*:*:*:desk:secret\n");
    f.close();
    // With PGPASSWORD unset, the file named by PGPASSFILE is the source of the password, so its
    // mode matters.
    const ScopedEnv password("PGPASSWORD", {}), passfile("PGPASSFILE", file.toUtf8());
    struct Case {
        QFile::Permissions mode;
        bool refused;
    };
    // In octal the modes are 600, 640 and 604: one read bit for the group or for others is enough
    // to be refused.
    const std::vector<Case> cases = {
        {QFile::ReadOwner | QFile::WriteOwner, false},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, true},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ASSERT_TRUE(QFile::setPermissions(file, c.mode));
        // Both outcomes go through one block: returning is right only where refused is false,
        // throwing only where it is true.
        try {
            PgEngine::checkPasswordFile(u"dbname=kelv"_s);
            EXPECT_FALSE(c.refused);
        } catch (const DbError& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_TRUE(e.text().contains(file)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(u"chmod 600"_s));
        }
    }
    // The password in the environment is the one used: the file is not read.
    const ScopedEnv given("PGPASSWORD", "secret");
    // The file still has mode 604 from the last case, which was refused above, so not throwing
    // here shows that PGPASSWORD takes precedence.
    EXPECT_NO_THROW(PgEngine::checkPasswordFile(u"dbname=kelv"_s));
}

class Server : public testing::Test {
protected:
    void SetUp() override
    {
        KELV_NEED_ENGINE(EngineKind::Server);
        t = std::make_unique<TempDatabase>(EngineKind::Server);
        t->openAnother(other);
    }
    Database& db() { return t->db; }
    // Filled in SetUp, so db() must not be called earlier. Being declared before other, it is
    // destroyed after it, and the second connection object is gone before the database it was
    // opened on.
    std::unique_ptr<TempDatabase> t;
    Database other; // a second desk
};

TEST_F(Server, EachDeskHasItsOwnWorkTables)
{
    const QString add = u"insert into [学员统计] ([统计项目],[学员人数]) values (:x, 1)"_s;
    db().exec(add, {{u"x"_s, u"mine"_s}});
    other.exec(add, {{u"x"_s, u"theirs"_s}});
    other.exec(add, {{u"x"_s, u"theirs too"_s}});
    EXPECT_EQ(count(db(), u"select count(*) from [学员统计]"_s), 1);
    EXPECT_EQ(count(other, u"select count(*) from [学员统计]"_s), 2);
    // Deletes every row this desk sees; the first desk's single row must survive it.
    other.exec(u"delete from [学员统计]"_s);
    EXPECT_EQ(db().scalar(u"select [统计项目] from [学员统计]"_s).toString(), u"mine"_s);
    // The permanent tables are one for all.
    db().exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values ('1', 'x')"_s);
    EXPECT_EQ(count(other, u"select count(*) from [学员学习情况]"_s), 1);
}

TEST_F(Server, ALostConnectionIsToldAndTheNextActionConnectsAgain)
{
    db().exec(u"insert into [学员统计] ([统计项目],[学员人数]) values ('scratch', 1)"_s);
    db().exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values ('1', 'kept')"_s);
    // The connection goes away before the transaction starts, so the insert of '2' has to fail
    // with an error and must not be silently repeated on a new connection.
    db().dropConnection();
    try {
        db().transaction([&] { db().exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values ('2', 'lost')"_s); });
        ADD_FAILURE() << "written over a lost connection";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), EngineCode::kLostConnection);
        EXPECT_EQ(e.text(), Database::operatorWords(EngineCode::kLostConnection, {}));
        EXPECT_TRUE(e.text().contains(u"重新连接"_s));
    }
    EXPECT_FALSE(db().inTransaction());
    // The next action works on a new connection; the work table is empty again.
    EXPECT_EQ(count(db(), u"select count(*) from [学员学习情况]"_s), 1);
    EXPECT_EQ(count(db(), u"select count(*) from [学员统计]"_s), 0);
    db().exec(u"insert into [学员学习情况] ([学员编号],[学习情况]) values ('3', 'after')"_s);
    // The second desk sees 'kept' and 'after', which proves that both were committed and that
    // 'lost' was not.
    EXPECT_EQ(count(other, u"select count(*) from [学员学习情况]"_s), 2);
}

TEST_F(Server, ATransactionCrossedByAnotherDeskRunsAgain)
{
    db().exec(u"insert into [课程设置] ([课程编号],[有效次数]) values ('1', 10)"_s);
    const QString read = u"select [有效次数] from [课程设置] where [课程编号]='1'"_s;
    const QString take = u"update [课程设置] set [有效次数]=:n where [课程编号]='1'"_s;
    struct Case {
        int crossings; // how many runs the other desk writes in between
        bool done;
    };
    // kRetries counts all runs, the first included. With kRetries - 1 crossings the last permitted
    // run is undisturbed and commits; with kRetries each run is crossed and the transaction gives
    // up.
    for (const Case c : {Case{1, true}, Case{Database::kRetries - 1, true}, Case{Database::kRetries, false}}) {
        SCOPED_TRACE(c.crossings);
        // Each case leaves a lower number behind, so the start value is set again.
        other.exec(u"update [课程设置] set [有效次数]=10"_s);
        int runs = 0;
        const auto work = [&] {
            db().transaction([&] {
                // The read belongs inside the transaction body: a rerun must compute from the new
                // value, not from the one that caused the conflict.
                const qint64 left = Values::asInt(db().scalar(read));
                // The other desk writes between this desk's read and its update, which makes the
                // two collide. With one crossing, run 1 reads 10, the other desk stores 9 and the
                // update fails; run 2 reads 9 and stores 8, which is 10 - 1 - 1.
                if (runs++ < c.crossings)
                    other.exec(u"update [课程设置] set [有效次数]=[有效次数]-1"_s);
                db().exec(take, {{u"n"_s, left - 1}});
            });
        };
        if (c.done) {
            work();
            EXPECT_EQ(runs, c.crossings + 1);
            // The last run saw the other desk's writes: none is lost.
            EXPECT_EQ(count(other, read), 10 - c.crossings - 1);
        } else {
            try {
                work();
                ADD_FAILURE() << "committed";
            } catch (const DbError& e) {
                EXPECT_EQ(e.code(), EngineCode::kConflict);
                EXPECT_TRUE(e.text().contains(u"其它工作站"_s)) << e.text().toStdString();
            }
            EXPECT_EQ(runs, Database::kRetries);
            // Only the other desk's decrements remain; nothing of the abandoned transaction was
            // stored.
            EXPECT_EQ(count(other, read), 10 - c.crossings);
        }
    }
}

TEST_F(Server, ADatabaseHoldingAnotherProgramsTablesIsRefused)
{
    // Plain libpq is used so that the foreign schema is set up without going through Database.
    PGconn* c = PQconnectdb(harness::testServer().toUtf8().constData());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    // Dropping first clears a schema left by a run that stopped before its own cleanup.
    PQclear(PQexec(c, "drop schema if exists foreign_app cascade; create schema foreign_app; "
                      "create table foreign_app.invoices (id integer)"));
    PQfinish(c);
    Database foreign;
    try {
        // With this search_path, unqualified table names resolve in foreign_app, so tables in the
        // server's other ordinary schemas are not found.
        foreign.openServer(harness::testServer() + u" options='-c search_path=foreign_app'"_s);
        ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(u"不是本系统的数据库：缺少数据表 学员基本信息"_s)) << e.text().toStdString();
    }
    EXPECT_FALSE(foreign.isOpen());
    // Nothing of this program's was made there.
    c = PQconnectdb(harness::testServer().toUtf8().constData());
    PGresult* r = PQexec(c, "select count(*) from pg_tables where schemaname='foreign_app'");
    // The one table is invoices; a refused opening that had already created tables would raise the
    // number. The value is text owned by r, so it is compared before PQclear.
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "1");
    PQclear(r);
    PQclear(PQexec(c, "drop schema foreign_app cascade"));
    PQfinish(c);
}

TEST_F(Server, RowsCopiedWithTheirKeysKeepThemAndNewRowsGoOnAfter)
{
    const QString copy = u"insert into [学员课程] ([编号],[学员编号],[学费]) values (:id, :xh, :xf)"_s;
    // The keys are out of order on purpose of the check: 3 follows 7, and the next free key must
    // come after the highest, 42.
    for (const qint64 id : {7, 3, 42})
        db().exec(copy, {{u"id"_s, id}, {u"xh"_s, u"s%1"_s.arg(id)}, {u"xf"_s, 100}});
    EXPECT_EQ(count(db(), u"select [编号] from [学员课程] where [学员编号]='s42'"_s), 42);
    // Another desk's new row takes the next key, and says which.
    other.exec(u"insert into [学员课程] ([学员编号]) values ('new')"_s);
    // Asked on the connection that did the insert; 43 is one past the highest copied key.
    EXPECT_EQ(other.lastInsertId(), 43);
    EXPECT_EQ(count(db(), u"select [编号] from [学员课程] where [学员编号]='new'"_s), 43);
    // A table without a key of its own says the hidden one's.
    db().exec(u"insert into [学员交费记录] ([学员编号]) values ('a')"_s);
    const qint64 first = db().lastInsertId();
    db().exec(u"insert into [学员交费记录] ([学员编号]) values ('b')"_s);
    EXPECT_EQ(db().lastInsertId(), first + 1);
    // The reported number must also lead back to its row: first + 1 finds 'b', the second insert.
    EXPECT_EQ(db().scalar(u"select [学员编号] from [学员交费记录] where rowid=:r"_s, {{u"r"_s, first + 1}}).toString(),
              u"b"_s);
}
