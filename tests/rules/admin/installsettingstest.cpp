/*
 * Checks how the installation settings are resolved from command line, environment and defaults,
 * and how a server text is told from a file path. The settings tests are tables: each row puts the
 * process environment into a known state through a scoped guard, parses an argument list that
 * starts with the program's name, and compares the resulting fields. The environment is shared by
 * the whole process, so the guard has to be built before the parse and live until the row's checks
 * are done.
 */
#include "rules/admin/settings.h"
#include "support/harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Both the clearing and the restoring walk this list. A variable that a case sets but that is not
// listed here would stay set after the case.
const char* const kVariables[] = {"KELV_DATA_DIR", "KELV_DB_KEY", "KELV_INITIAL_PASSWORD", "KELV_INI", "KELV_SERVER"};

// Sets the installation variables for one case and puts them back after.
class Environment {
public:
    explicit Environment(const QMap<QString, QString>& values)
    {
        // All the listed variables are cleared, not just those the case sets, so a value from the
        // shell that started the tests cannot turn up in a row that expects defaults. The old
        // value has to be read before it is unset.
        for (const char* v : kVariables) {
            m_saved.insert(QString::fromLatin1(v), qgetenv(v));
            // Presence is kept apart from the value because qgetenv gives an empty array both for
            // an unset variable and for one set to nothing.
            m_had.insert(QString::fromLatin1(v), qEnvironmentVariableIsSet(v));
            qunsetenv(v);
        }
        for (auto it = values.begin(); it != values.end(); ++it)
            qputenv(it.key().toLatin1().constData(), it.value().toUtf8());
    }
    ~Environment()
    {
        for (const char* v : kVariables) {
            // A variable that did not exist before is removed again; writing back its saved empty
            // value could leave it existing.
            if (m_had.value(QString::fromLatin1(v)))
                qputenv(v, m_saved.value(QString::fromLatin1(v)));
            else
                qunsetenv(v);
        }
    }

private:
    QMap<QString, QByteArray> m_saved;
    QMap<QString, bool> m_had;
};

QString exeDir() { return QCoreApplication::applicationDirPath(); }
QString inExeDir(const QString& name) { return QDir(exeDir()).filePath(name); }

} // namespace

// Command line over environment over default, in both option forms.
TEST(InstallSettings, CommandLineOverEnvironmentOverDefault)
{
    // The expected INI default is named after the running executable, so it is worked out here: an
    // executable tests.exe gives tests.INI in its own folder.
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // The rows also fix the parsing details: "--db-key=k=1" gives "k=1", so the split is at the
    // first equals sign. "--ini" as the last argument has no value and falls back like
    // "--data-dir=" does. "--db-keys=x" must not be taken for "--db-key".
    struct Case {
        const char* what;
        QStringList args; // after the program's name
        QMap<QString, QString> env;
        QString dataDir, key, initialPassword, ini;
    };
    const QString dataDefault = inExeDir(u"data"_s), iniDefault = inExeDir(exe + u".INI"_s);
    const QMap<QString, QString> env = {{u"KELV_DATA_DIR"_s, u"/env/data"_s},
                                        {u"KELV_DB_KEY"_s, u"envkey"_s},
                                        {u"KELV_INITIAL_PASSWORD"_s, u"envpw"_s},
                                        {u"KELV_INI"_s, u"/env/kelv.INI"_s}};
    // clang-format off
    const Case cases[] = {
        {"defaults", {}, {}, dataDefault, u"pb35nd94sgke"_s, u"0472"_s, iniDefault},
        {"environment", {}, env, u"/env/data"_s, u"envkey"_s, u"envpw"_s, u"/env/kelv.INI"_s},
        {"--opt value",
         {u"--data-dir"_s, u"/cl/data"_s, u"--db-key"_s, u"clkey"_s, u"--initial-password"_s, u"a b"_s, u"--ini"_s,
          u"/cl/k.INI"_s},
         env, u"/cl/data"_s, u"clkey"_s, u"a b"_s, u"/cl/k.INI"_s},
        {"--opt=value",
         {u"--data-dir=/cl/data"_s, u"--db-key=k=1"_s, u"--initial-password=pw"_s, u"--ini=/cl/k.INI"_s},
         env, u"/cl/data"_s, u"k=1"_s, u"pw"_s, u"/cl/k.INI"_s},
        {"one option on the line, the rest from the environment", {u"--db-key=clkey"_s}, env, u"/env/data"_s,
         u"clkey"_s, u"envpw"_s, u"/env/kelv.INI"_s},
        {"the last one given wins", {u"--db-key"_s, u"first"_s, u"--db-key=second"_s}, {}, dataDefault,
         u"second"_s, u"0472"_s, iniDefault},
        {"empty values count as not given", {u"--data-dir="_s, u"--ini"_s}, {{u"KELV_DB_KEY"_s, u""_s}},
         dataDefault, u"pb35nd94sgke"_s, u"0472"_s, iniDefault},
        {"a longer name is another option", {u"--db-keys=x"_s, u"--ini-file"_s, u"/x"_s}, env, u"/env/data"_s,
         u"envkey"_s, u"envpw"_s, u"/env/kelv.INI"_s},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Destroyed at the end of each pass, so the next row saves and clears the original
        // environment again.
        const Environment scoped(c.env);
        const InstallSettings s = InstallSettings::fromArguments(QStringList{u"kelv"_s} + c.args);
        EXPECT_EQ(s.exeDir, exeDir());
        EXPECT_EQ(s.dataDir, c.dataDir);
        EXPECT_EQ(s.key, c.key);
        EXPECT_EQ(s.initialPassword, c.initialPassword);
        EXPECT_EQ(s.iniPath, c.ini);
        // The file name is fixed; just the folder follows the resolved data directory.
        EXPECT_EQ(s.databasePath(), QDir(c.dataDir).filePath(u"kelv.qxd"_s));
    }
}

// The server replaces the data folder's file; the key stays (it encrypts the backups).
TEST(InstallSettings, ServerFromTheCommandLineOrTheEnvironment)
{
    struct Case {
        const char* what;
        QStringList args;
        QMap<QString, QString> env;
        QString server;
    };
    // Holds blanks and several equals signs, so the "--server=TEXT" row passes only if everything
    // after the first equals sign is kept as one value.
    const QString conninfo = u"host=db.school.lan dbname=kelv user=school"_s;
    // clang-format off
    const Case cases[] = {
        {"not given: the file", {}, {}, QString()},
        {"--server TEXT", {u"--server"_s, conninfo}, {}, conninfo},
        {"--server=TEXT keeps the = inside", {u"--server="_s + conninfo}, {}, conninfo},
        {"environment", {}, {{u"KELV_SERVER"_s, conninfo}}, conninfo},
        {"command line over environment", {u"--server=dbname=other"_s}, {{u"KELV_SERVER"_s, conninfo}},
         u"dbname=other"_s},
        {"blank counts as not given", {u"--server"_s, u"  "_s}, {}, QString()},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Environment scoped(c.env);
        // The key is given in each row so that the last check can show it survives whether or not
        // a server is set.
        const InstallSettings s = InstallSettings::fromArguments(QStringList{u"kelv"_s, u"--db-key=k"_s} + c.args);
        EXPECT_EQ(s.server, c.server);
        // The flag follows the resolved text: two blanks on the command line give an empty server
        // and therefore false.
        EXPECT_EQ(s.isServer(), !c.server.isEmpty());
        EXPECT_EQ(s.key, u"k"_s);
    }
}

// kelv-migrate's --from and --to take either a file or a server.
TEST(ServerSetting, AServerTextIsToldFromAFilePath)
{
    // clang-format off
    const std::pair<QString, bool> cases[] = {
        {u"data/kelv.qxd"_s, false},
        {u"/tmp/a=b/kelv.qxd"_s, false},
        {u"new.qxd"_s, false},
        {u"host=/tmp/sock dbname=kelv"_s, true},
        {u" dbname = kelv"_s, true},
        {u"user=school"_s, true},
        {u"postgresql://db/kelv"_s, true},
        {u"postgres:///kelv"_s, true},
    };
    // clang-format on
    for (const auto& [text, server] : cases) {
        SCOPED_TRACE(text);
        // Neither character decides alone: "/tmp/a=b/kelv.qxd" has an equals sign and is a file,
        // while "host=/tmp/sock dbname=kelv" has slashes and is a server. Blanks around the name
        // and the equals sign do not matter.
        EXPECT_EQ(ServerSetting::looksLikeServer(text), server);
    }
}
