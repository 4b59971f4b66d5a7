/*
 * Collects the names of the Chinese input methods described on this machine, falling back to a
 * fixed list when none is found. offered() passes the system's data folders to described(), which
 * runs one parser over the fcitx5 files and another over the ibus files and merges their names. A
 * file that cannot be opened contributes nothing and raises no error.
 */
#include "rules/admin/inputmethods.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QXmlStreamReader>

namespace InputMethods {

namespace {
// Matches by prefix, so zh, zh_CN and zh_TW all count, in either case.
bool chinese(const QString& lang) { return lang.startsWith(QStringLiteral("zh"), Qt::CaseInsensitive); }

// [InputMethod] Name=…, Name[zh_CN]=…, LangCode=…
QString fromFcitxConf(const QString& path)
{
    // A file describes at most one method; an empty result means unreadable, not Chinese or
    // unnamed, and described() drops it.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString name, zhName, lang;
    bool inSection = false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each section header switches this on or off, so a Name key in another section is not
            // taken.
            inSection = line == QStringLiteral("[InputMethod]");
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them; lines without one
        // are skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("Name"))
            name = value;
        else if (key == QStringLiteral("Name[zh_CN]"))
            zhName = value;
        else if (key == QStringLiteral("LangCode"))
            lang = value;
    }
    if (!chinese(lang))
        return {};
    return zhName.isEmpty() ? name : zhName;
}

// <engine><name>…</name><language>zh_CN</language><longname>…</longname></engine>
QStringList fromIbusComponent(const QString& path)
{
    // One component file may describe several engines, hence a list.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    QXmlStreamReader xml(&f);
    QString name, longName, lang;
    // Guards against name elements that lie outside an engine, such as the component's own.
    bool inEngine = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto tag = xml.name();
            if (tag == QStringLiteral("engine")) {
                inEngine = true;
                // Cleared for each engine, so that one lacking a long name or language does not
                // inherit those of the engine before it.
                name.clear();
                longName.clear();
                lang.clear();
            } else if (inEngine && tag == QStringLiteral("name")) {
                // readElementText() consumes up to the closing tag of this element, so the loop
                // goes on with what follows it.
                name = xml.readElementText().trimmed();
            } else if (inEngine && tag == QStringLiteral("longname")) {
                longName = xml.readElementText().trimmed();
            } else if (inEngine && tag == QStringLiteral("language")) {
                lang = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement() && xml.name() == QStringLiteral("engine")) {
            inEngine = false;
            // Decided only at the closing tag, because the language may come after the names.
            if (chinese(lang) && !(longName.isEmpty() && name.isEmpty()))
                out << (longName.isEmpty() ? name : longName);
        }
    }
    // Malformed XML also ends the loop, and engines completed before the error are still returned.
    return out;
}
} // namespace

QStringList described(const QStringList& dataDirs)
{
    QSet<QString> seen;
    QStringList out;
    // Shared by both parsers, so a method known to fcitx5 and ibus under the same name is listed
    // once.
    auto add = [&](const QString& n) {
        if (!n.isEmpty() && !seen.contains(n)) {
            seen.insert(n);
            out << n;
        }
    };
    for (const QString& base : dataDirs) {
        const QDir fcitx(QDir(base).filePath(QStringLiteral("fcitx5/inputmethod")));
        for (const QString& f : fcitx.entryList({QStringLiteral("*.conf")}, QDir::Files))
            add(fromFcitxConf(fcitx.filePath(f)));
        const QDir ibus(QDir(base).filePath(QStringLiteral("ibus/component")));
        for (const QString& f : ibus.entryList({QStringLiteral("*.xml")}, QDir::Files))
            for (const QString& n : fromIbusComponent(ibus.filePath(f)))
                add(n);
    }
    // Plain QString order by character code, not by pronunciation.
    out.sort();
    return out;
}

QStringList common()
{
    return {QStringLiteral("拼音"),     QStringLiteral("双拼"),          QStringLiteral("智能拼音"),
            QStringLiteral("五笔字型"), QStringLiteral("五笔拼音"),      QStringLiteral("郑码"),
            QStringLiteral("仓颉"),     QStringLiteral("中州韵（Rime）")};
}

QStringList offered()
{
    const QStringList here = described(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
    return here.isEmpty() ? common() : here;
}

} // namespace InputMethods
