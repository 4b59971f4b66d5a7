#pragma once
// Installation settings: where the data lives and the database key. Read from
// the command line, then the environment, then the defaults.
// The data lives either in the encrypted file of the data folder or, when a
// server is given, in a PostgreSQL database several desks share; the key
// then encrypts only the backups.
#include <QString>
#include <QStringList>

struct InstallSettings {
    QString exeDir;          // folder of the executable
    QString dataDir;         // folder of kelv.qxd (default: exeDir/data)
    QString key;             // database key
    QString initialPassword; // the superuser's password in a new database file
    QString iniPath;         // configuration file (default: exeDir/<exe name>.INI)
    QString server;          // PostgreSQL connection string; empty: the data folder's file

    bool isServer() const { return !server.isEmpty(); }
    // On a server the desks share one database: only the desk named here makes
    // the automatic backups (--backup-desk yes, KELV_BACKUP_DESK=yes). A file
    // has one desk, which always does.
    bool backupDesk = false;

    QString databasePath() const;
    QString manualPath() const; // readme.htm beside the executable

    // --data-dir DIR, --db-key KEY, --initial-password P, --ini FILE,
    // --server TEXT, --backup-desk yes|no (or --opt=value); KELV_DATA_DIR,
    // KELV_DB_KEY, KELV_INITIAL_PASSWORD, KELV_INI, KELV_SERVER,
    // KELV_BACKUP_DESK. args[0] is the program.
    static InstallSettings fromArguments(const QStringList& args);
    static QString defaultKey() { return QStringLiteral("pb35nd94sgke"); }
    static QString defaultInitialPassword() { return QStringLiteral("0472"); }
};

// The connection string of a server is libpq's: "key=value ..." pairs or a
// postgresql:// URI. The engine refuses one that holds a password.
namespace ServerSetting {
// Whether a --from/--to text names a server rather than a file.
bool looksLikeServer(const QString& text);
} // namespace ServerSetting

// The settings the running system was started with.
const InstallSettings& installSettings();
void setInstallSettings(const InstallSettings& s);

// The configuration file (<exe name>.INI), read and written as Windows reads
// and writes an INI file, so it stays a plain text anyone can edit: sections
// and keys match whatever their case; a value is the rest of its line,
// trimmed, commas, semicolons and brackets included ("中文(简体), 美式键盘"),
// less one pair of quotes around it. Writing changes only the key's line.
namespace IniFile {
QString read(const QString& path, const QString& section, const QString& key, const QString& fallback = {});
// Creates the file, the section or the key as needed; false when the file
// cannot be written.
bool write(const QString& path, const QString& section, const QString& key, const QString& value);
} // namespace IniFile
