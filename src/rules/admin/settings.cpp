#include "rules/admin/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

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
    s.dataDir = pick(args, QStringLiteral("--data-dir"), "KELV_DATA_DIR",
                     QDir(s.exeDir).filePath(QStringLiteral("data")));
    s.key = pick(args, QStringLiteral("--db-key"), "KELV_DB_KEY", defaultKey());
    s.initialPassword = pick(args, QStringLiteral("--initial-password"), "KELV_INITIAL_PASSWORD",
                             defaultInitialPassword());
    s.iniPath = pick(args, QStringLiteral("--ini"), "KELV_INI",
                     QDir(s.exeDir).filePath(exeName + QStringLiteral(".INI")));
    s.server = pick(args, QStringLiteral("--server"), "KELV_SERVER", QString()).trimmed();
    return s;
}

namespace ServerSetting {

namespace {

struct Parsed {
    QStringList keywords;
    QString error; // why the text does not read, empty when it does
};

bool isUri(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

// The keywords of "key=value ..." as libpq reads them (values may be quoted).
Parsed keywordsOf(const QString& text)
{
    Parsed p;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipSpace = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    while (true) {
        skipSpace();
        if (i >= n)
            return p;
        const qsizetype start = i;
        while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('='))
            ++i;
        const QString keyword = text.mid(start, i - start);
        skipSpace();
        if (i >= n || text.at(i) != QLatin1Char('=')) {
            p.error = QStringLiteral("“%1”后面缺少“=”").arg(keyword);
            return p;
        }
        ++i;
        skipSpace();
        if (i < n && text.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            for (; i < n && !closed; ++i) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
                else if (text.at(i) == QLatin1Char('\''))
                    closed = true;
            }
            if (!closed) {
                p.error = QStringLiteral("“%1”的值缺少结束的单引号").arg(keyword);
                return p;
            }
        } else {
            for (; i < n && !text.at(i).isSpace(); ++i)
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
        }
        p.keywords.append(keyword);
    }
}

// postgresql://[user[:password]@][host][:port][/dbname][?key=value&...]
Parsed keywordsOfUri(const QString& text)
{
    Parsed p;
    const QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[@/?]")));
    if (end >= 0 && rest.at(end) == QLatin1Char('@')) {
        p.keywords.append(QStringLiteral("user"));
        if (rest.left(end).contains(QLatin1Char(':')))
            p.keywords.append(QStringLiteral("password"));
    }
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    if (query >= 0)
        for (const QString& pair : rest.mid(query + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts))
            p.keywords.append(QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 0, 0).toUtf8()));
    return p;
}

} // namespace

QString problem(const QString& conninfo)
{
    const Parsed p = isUri(conninfo) ? keywordsOfUri(conninfo) : keywordsOf(conninfo);
    if (!p.error.isEmpty())
        return QStringLiteral("服务器连接设置无法识别：%1。请写成 \"host=… dbname=… user=…\" 的形式。").arg(p.error);
    if (p.keywords.isEmpty())
        return QStringLiteral("服务器连接设置是空的。请写成 \"host=… dbname=… user=…\" 的形式。");
    for (const QString& k : p.keywords)
        if (k.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("服务器连接设置中不能写密码：命令行和环境变量本机的其他用户也能看到。"
                                  "请把密码写进只有本账户能读的 ~/.pgpass 文件（权限 0600），"
                                  "或者放在环境变量 PGPASSWORD 中。");
    return {};
}

bool looksLikeServer(const QString& text)
{
    if (isUri(text))
        return true;
    static const QRegularExpression firstPair(QStringLiteral("^\\s*(host|hostaddr|port|dbname|user|service|"
                                                             "sslmode|passfile|connect_timeout|options)\\s*="));
    return firstPair.match(text).hasMatch();
}

} // namespace ServerSetting

const InstallSettings& installSettings() { return current(); }
void setInstallSettings(const InstallSettings& s) { current() = s; }

namespace IniFile {

namespace {

struct Text {
    QStringList lines;
    QByteArray bom;
    QString newline = QStringLiteral("\n");
};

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
    if (text.contains(QLatin1String("\r\n")))
        t.newline = QStringLiteral("\r\n");
    text.remove(QLatin1Char('\r'));
    t.lines = text.split(QLatin1Char('\n'));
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
    const QString name = (close < 0 ? l.mid(1) : l.mid(1, close - 1)).trimmed();
    return name.isNull() ? QStringLiteral("") : name;
}

// Whether the line is "key=value" for this key.
bool isKey(const QString& line, const QString& key)
{
    const QString l = line.trimmed();
    if (l.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = l.indexOf(QLatin1Char('='));
    return eq > 0 && l.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

QString valueOf(const QString& line)
{
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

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
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Quotes keep what reading would trim or strip.
    if (v != v.trimmed()
        || (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front()))
        v = QLatin1Char('"') + v + QLatin1Char('"');

    int start = -1; // the section's heading line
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
            t.lines[at] = line.left(line.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + v;
        } else {
            int last = end;
            while (last > start + 1 && t.lines[last - 1].trimmed().isEmpty())
                --last;
            t.lines.insert(last, key + QLatin1Char('=') + v);
        }
    }

    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = t.lines.join(t.newline) + t.newline;
    f.write(t.bom);
    if (t.bom == "\xFF\xFE" || t.bom == "\xFE\xFF") {
        QStringEncoder e(t.bom == "\xFF\xFE" ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        f.write(e(text));
    } else {
        f.write(text.toUtf8());
    }
    return f.commit();
}

} // namespace IniFile
