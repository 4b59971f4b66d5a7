/*
 * Resolves the settings from the command line, the environment and defaults, and holds one
 * process-wide copy. fromArguments only builds a value; setInstallSettings stores it in the static
 * behind current(), and until then installSettings returns default-constructed settings.
 */
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
InstallSettings& current()
{
    static InstallSettings s;
    return s;
}

// The value given on the command line as "--opt value" or "--opt=value" (the
// last one given wins), else the environment variable, else the fallback. An
// empty value counts as not given.
QString pick(const QStringList& args, const QString& option, const char* env, const QString& fallback)
{
    QString given;
    const QString withValue = option + QLatin1Char('=');
    // Starts at 1 to skip the program name. With "--ini a --ini=b" the result is b; with "--ini a
    // --ini=" the empty last value discards a and the environment is tried. A bare option at the
    // very end has no value and is ignored.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == option && i + 1 < args.size())
            given = args.at(++i);
        else if (a.startsWith(withValue))
            given = a.mid(withValue.size());
    }
    if (!given.isEmpty())
        return given;
    const QString e = qEnvironmentVariable(env);
    return e.isEmpty() ? fallback : e;
}
} // namespace

QString InstallSettings::databasePath() const { return QDir(dataDir).filePath(QStringLiteral("kelv.qxd")); }
QString InstallSettings::manualPath() const { return QDir(exeDir).filePath(QStringLiteral("readme.htm")); }

InstallSettings InstallSettings::fromArguments(const QStringList& args)
{
    InstallSettings s;
    s.exeDir = QCoreApplication::applicationDirPath();
    const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    s.dataDir = pick(args, QStringLiteral("--data-dir"), "KELV_DATA_DIR", QDir(s.exeDir).filePath(QStringLiteral("data")));
    s.key = pick(args, QStringLiteral("--db-key"), "KELV_DB_KEY", defaultKey());
    s.initialPassword = pick(args, QStringLiteral("--initial-password"), "KELV_INITIAL_PASSWORD", defaultInitialPassword());
    // completeBaseName drops only the last suffix, so a program file school.exe gives school.INI
    // in the program's folder.
    s.iniPath = pick(args, QStringLiteral("--ini"), "KELV_INI", QDir(s.exeDir).filePath(exeName + QStringLiteral(".INI")));
    return s;
}

const InstallSettings& installSettings() { return current(); }
// Assigns into the existing object, so references obtained earlier from installSettings see the
// new values.
void setInstallSettings(const InstallSettings& s) { current() = s; }
