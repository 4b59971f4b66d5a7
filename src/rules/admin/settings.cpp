/*
 * Works out where an installation keeps its data and how it is opened, and reads and edits its INI
 * file. fromArguments() sends each option through pick() and returns a filled InstallSettings;
 * nothing is shared until setInstallSettings() stores it in the single instance that
 * installSettings() hands out. The INI half has no cache: read() and write() both load the whole
 * file into lines, and write() puts it back with the same byte order mark and style of line ends.
 */
#include "rules/admin/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {
// Built on first use, so installSettings() gives default values until setInstallSettings() has
// run. A later call assigns into the same object, so references handed out earlier see the new
// values.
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
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // The value is skipped by ++i, so it is not tested as an option itself. An option that
        // ends the line with nothing after it is ignored.
        if (a == option && i + 1 < args.size())
            given = args.at(++i);
        else if (a.startsWith(withValue))
            given = a.mid(withValue.size());
    }
    // Tested only after the loop, so the last one given counts even when it is empty: "--ini a
    // --ini=" drops "a" and goes on to the environment.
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
    // Qt finds these paths through the application object, so that must exist before this call.
    // exeDir comes first because the default data folder and INI path are built from it.
    s.exeDir = QCoreApplication::applicationDirPath();
    // Only the last suffix goes: "desk.2.exe" gives "desk.2" and so "desk.2.INI".
    const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    s.dataDir = pick(args, QStringLiteral("--data-dir"), "KELV_DATA_DIR",
                     QDir(s.exeDir).filePath(QStringLiteral("data")));
    s.key = pick(args, QStringLiteral("--db-key"), "KELV_DB_KEY", defaultKey());
    s.initialPassword = pick(args, QStringLiteral("--initial-password"), "KELV_INITIAL_PASSWORD",
                             defaultInitialPassword());
    s.iniPath = pick(args, QStringLiteral("--ini"), "KELV_INI",
                     QDir(s.exeDir).filePath(exeName + QStringLiteral(".INI")));
    // Trimmed after the choice is made: a value of blanks still wins over KELV_SERVER, then
    // becomes empty, so isServer() is false and the data folder's file is used.
    s.server = pick(args, QStringLiteral("--server"), "KELV_SERVER", QString()).trimmed();
    const QString desk = pick(args, QStringLiteral("--backup-desk"), "KELV_BACKUP_DESK", QStringLiteral("no"));
    // Any other word, a misspelt one included, means no. The flag is read the same way with or
    // without a server, so it has to be judged together with isServer().
    s.backupDesk = QStringList{QStringLiteral("yes"), QStringLiteral("1"), QStringLiteral("true")}.contains(
        desk.trimmed(), Qt::CaseInsensitive);
    return s;
}

namespace ServerSetting {

bool looksLikeServer(const QString& text)
{
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://")))
        return true;
    // Only the start of the text is tested, and in lower case: "host = db1 port=5432" is a server,
    // while a path with "host=" further in is a file.
    static const QRegularExpression firstPair(QStringLiteral("^\\s*(host|hostaddr|port|dbname|user|service|"
                                                             "sslmode|passfile|connect_timeout|options)\\s*="));
    return firstPair.match(text).hasMatch();
}

} // namespace ServerSetting

const InstallSettings& installSettings() { return current(); }
void setInstallSettings(const InstallSettings& s) { current() = s; }

namespace IniFile {

namespace {

// A file taken apart so that write() can rebuild it: lines without their ends, the mark found at
// the start (empty means UTF-8 without one) and the line end to join with.
struct Text {
    QStringList lines;
    QByteArray bom;
    QString newline = QStringLiteral("\n");
};

// A file that cannot be opened gives no lines, so read() returns its fallback and write() starts
// from an empty text.
Text load(const QString& path)
{
    Text t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return t;
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        t.bom = bytes.left(3);
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        t.bom = bytes.left(2);
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = d(bytes.mid(2));
    } else {
        text = QString::fromUtf8(bytes);
    }
    // One "\r\n" decides for the whole file; a file with mixed line ends is written back with
    // "\r\n" throughout.
    if (text.contains(QLatin1String("\r\n")))
        t.newline = QStringLiteral("\r\n");
    text.remove(QLatin1Char('\r'));
    t.lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty string. That last one is only the final line end,
    // which write() adds again; kept, it would grow the file by a blank line at each write.
    if (!t.lines.isEmpty() && t.lines.last().isEmpty())
        t.lines.removeLast();
    return t;
}

// The name of a "[section]" line, or a null string for any other line.
QString sectionOf(const QString& line)
{
    const QString l = line.trimmed();
    if (!l.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype close = l.indexOf(QLatin1Char(']'));
    // A heading without its closing bracket still counts, with the rest of the line as its name.
    const QString name = (close < 0 ? l.mid(1) : l.mid(1, close - 1)).trimmed();
    // "[]" must give an empty string that is not null, because callers take null to mean "not a
    // heading".
    return name.isNull() ? QStringLiteral("") : name;
}

// Whether the line is "key=value" for this key.
bool isKey(const QString& line, const QString& key)
{
    const QString l = line.trimmed();
    if (l.startsWith(QLatin1Char(';')))
        return false;
    // The first "=" divides the line, so a value may hold more of them. A line that begins with
    // "=" has no key.
    const qsizetype eq = l.indexOf(QLatin1Char('='));
    return eq > 0 && l.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

QString valueOf(const QString& line)
{
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // The size test keeps a lone quote from being taken as both ends of a pair.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

// The first matching line wins, and a section that appears twice is searched in both places. A key
// present with nothing after "=" returns an empty string, not the fallback.
QString read(const QString& path, const QString& section, const QString& key, const QString& fallback)
{
    bool in = false;
    for (const QString& line : load(path).lines) {
        const QString s = sectionOf(line);
        if (!s.isNull())
            in = s.compare(section, Qt::CaseInsensitive) == 0;
        else if (in && isKey(line, key))
            return valueOf(line);
    }
    return fallback;
}

bool write(const QString& path, const QString& section, const QString& key, const QString& value)
{
    Text t = load(path);
    QString v = value;
    // A line break inside the value would split it into two lines of the file. The quotes added
    // below are undone by valueOf(): a value "a" with its own quotes is stored as ""a"" and loses
    // only the outer pair.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Quotes keep what reading would trim or strip.
    if (v != v.trimmed()
        || (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front()))
        v = QLatin1Char('"') + v + QLatin1Char('"');

    int start = -1; // the section's heading line
    // The null test matters for an empty section name, which would otherwise compare equal to
    // every ordinary line.
    for (int i = 0; i < t.lines.size() && start < 0; ++i)
        if (sectionOf(t.lines[i]).compare(section, Qt::CaseInsensitive) == 0 && !sectionOf(t.lines[i]).isNull())
            start = i;
    if (start < 0) {
        if (!t.lines.isEmpty() && !t.lines.last().trimmed().isEmpty())
            t.lines.append(QString());
        t.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        t.lines.append(key + QLatin1Char('=') + v);
    } else {
        int end = start + 1; // past the section's last line
        while (end < t.lines.size() && sectionOf(t.lines[end]).isNull())
            ++end;
        int at = -1;
        for (int i = start + 1; i < end && at < 0; ++i)
            if (isKey(t.lines[i], key))
                at = i;
        if (at >= 0) {
            const QString& line = t.lines[at];
            // The key keeps the spelling it has in the file, but the blanks around it go: " Lang =
            // 1" becomes "Lang=2".
            t.lines[at] = line.left(line.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + v;
        } else {
            // Steps back over the blank lines that close the section, so the new key joins the
            // others and the gap before the next heading stays.
            int last = end;
            while (last > start + 1 && t.lines[last - 1].trimmed().isEmpty())
                --last;
            t.lines.insert(last, key + QLatin1Char('=') + v);
        }
    }

    // QSaveFile writes to a temporary file and replaces the real one in commit(), which also fails
    // if an earlier write did. So the writes below need no checks, and a failure leaves the old
    // file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = t.lines.join(t.newline) + t.newline;
    f.write(t.bom);
    if (t.bom == "\xFF\xFE" || t.bom == "\xFE\xFF") {
        // The encoder adds no mark unless asked to, so the one written above is the only one.
        QStringEncoder e(t.bom == "\xFF\xFE" ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        f.write(e(text));
    } else {
        f.write(text.toUtf8());
    }
    return f.commit();
}

} // namespace IniFile
