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

QString pick(const QStringList& args, const QString& option, const char* env, const QString& fallback)
{
    const int i = args.indexOf(option);
    if (i >= 0 && i + 1 < args.size())
        return args.at(i + 1);
    for (const QString& a : args)
        if (a.startsWith(option + QLatin1Char('=')))
            return a.mid(option.size() + 1);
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
    s.iniPath = pick(args, QStringLiteral("--ini"), "KELV_INI", QDir(s.exeDir).filePath(exeName + QStringLiteral(".INI")));
    return s;
}

const InstallSettings& installSettings() { return current(); }
void setInstallSettings(const InstallSettings& s) { current() = s; }
