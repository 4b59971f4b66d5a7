/*
 * Reads and changes the administrative data of the school: operators and their rights, settings,
 * particulars, the activity tables, and the list of input methods offered. The database parts work
 * through the global kelvraDMForm or a dataset passed in, so the form must exist before they are
 * used. Changes that take several statements run inside one transaction of mainADOC, while a
 * toggled right waits in its dataset. The input methods need no database: they come from
 * description files on this machine, with a fixed list as fallback.
 */
#include "rules/admin/adminrules.h"

#include "data/kelvradm.h"
#include "data/passwords.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {
const QString kRight = QStringLiteral("操作权限");
} // namespace

namespace Staff {

Check checkNew(const QString& name, const QString& password, const QString& repeat)
{
    if (name.isEmpty())
        return Check::EmptyName;
    if (password.isEmpty())
        return Check::EmptyPassword;
    Dataset& q = kelvraDMForm->ADOQ_findsamery;
    q.reopen({{QStringLiteral("czry"), name}});
    // Kept in a variable so that the shared query is closed before any return.
    const bool taken = !q.isEmpty();
    q.close();
    if (taken)
        return Check::NameTaken;
    if (password != repeat)
        return Check::PasswordsDiffer;
    return Check::Ok;
}

void create(const QString& name, const QString& password)
{
    TkelvraDMForm& dm = *kelvraDMForm;
    // An error in the second insert also takes back the first, so no operator is left without
    // rights rows.
    dm.mainADOC.transaction([&] {
        dm.ADOQ_change.execSql(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values(:zyxm,:czmm)"),
                               {{QStringLiteral("zyxm"), name}, {QStringLiteral("czmm"), Passwords::hash(password)}});
        // The whole catalogue, in the engine's order, every right off.
        dm.ADOQ_change.execSql(
            QStringLiteral("insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                           "select :czry,[系统功能类别],[系统功能名称],:czqx from [操作权限集合表]"),
            {{QStringLiteral("czry"), name}, {QStringLiteral("czqx"), false}});
    });
}

void deleteCurrent(Dataset& operators)
{
    TkelvraDMForm& dm = *kelvraDMForm;
    // Read first, because deleting the current row takes the name away with it.
    const QString name = operators.asString(QStringLiteral("操作人员"));
    dm.mainADOC.transaction([&] {
        dm.ADOQ_change.execSql(QStringLiteral("delete from [工作人员操作权限] where [操作人员]=:czry"),
                               {{QStringLiteral("czry"), name}});
        // Last: it drops the row from the list only once the file agrees.
        operators.deleteCurrent();
    });
}

} // namespace Staff

namespace Rights {

void openFor(Dataset& rights, const QString& name)
{
    rights.close();
    rights.reopen({{QStringLiteral("czry"), name}});
}

bool toggle(Dataset& rights, int row)
{
    if (!rights.isOpen() || row < 0 || row >= rights.recordCount())
        return false;
    // The reads and writes below work on the current row, so the move comes first; the dataset
    // stays on this row afterwards.
    rights.setCurrentRow(row);
    const bool granted = rights.asBool(kRight);
    rights.edit();
    rights.setValue(kRight, !granted);
    rights.post();
    return true;
}

} // namespace Rights

OtherSettings readOtherSettings()
{
    Dataset& ds = kelvraDMForm->ADODS_qtsz;
    // Closed first, so the values come from a fresh open and not from one left standing.
    ds.close();
    ds.open();
    OtherSettings s;
    s.startupReminder = ds.asBool(QStringLiteral("启动提醒"));
    s.birthdayDays = int(ds.asInt(QStringLiteral("生日提醒")));
    s.autoNumber = ds.asBool(QStringLiteral("自动编号"));
    s.numberDigits = int(ds.asInt(QStringLiteral("编号位数")));
    ds.close();
    return s;
}

void saveOtherSettings(const OtherSettings& s)
{
    // There is no where clause: the update relies on the table holding its single row, and changes
    // nothing if the table is empty.
    kelvraDMForm->ADOQ_change.execSql(
        QStringLiteral("update [其它设置] set [启动提醒]=:qdtx,[生日提醒]=:srtx,[自动编号]=:zdbh,[编号位数]=:bhws"),
        {{QStringLiteral("qdtx"), s.startupReminder},
         {QStringLiteral("srtx"), s.birthdayDays},
         {QStringLiteral("zdbh"), s.autoNumber},
         {QStringLiteral("bhws"), s.numberDigits}});
}

SchoolInfo readSchoolInfo()
{
    Dataset& ds = kelvraDMForm->ADODS_list;
    ds.openSql(QStringLiteral("select * from [用户信息]"));
    // Filled by position, in the order of the members of SchoolInfo. All are strings, so a swapped
    // pair would still compile.
    SchoolInfo s{ds.asString(QStringLiteral("用户名称")), ds.asString(QStringLiteral("联系地址")),
                 ds.asString(QStringLiteral("联系电话")), ds.asString(QStringLiteral("邮政编码")),
                 ds.asString(QStringLiteral("Email"))};
    ds.close();
    return s;
}

void saveSchoolInfo(const SchoolInfo& s)
{
    // As in saveOtherSettings(), the update changes an existing row and never inserts one.
    kelvraDMForm->ADOQ_change.execSql(
        QStringLiteral("update [用户信息] set [用户名称]=:yhmc,[联系地址]=:lxdz,[联系电话]=:lxdh,[邮政编码]=:yzbm,[Email]=:Email"),
        {{QStringLiteral("yhmc"), s.name},
         {QStringLiteral("lxdz"), s.address},
         {QStringLiteral("lxdh"), s.phone},
         {QStringLiteral("yzbm"), s.postcode},
         {QStringLiteral("Email"), s.email}});
}

namespace Cleanup {

const QStringList& activityTables()
{
    static const QStringList tables = {QStringLiteral("事件提醒"), QStringLiteral("学员交费记录"),
                                       QStringLiteral("学员课程"), QStringLiteral("学员请假"),
                                       QStringLiteral("学员上课登记"), QStringLiteral("学员学习情况")};
    return tables;
}

void clearActivity()
{
    TkelvraDMForm& dm = *kelvraDMForm;
    dm.mainADOC.transaction([&] {
        // A table name can't be a bound parameter, so it is put into the statement text; the names
        // come only from the fixed list above.
        for (const QString& t : activityTables())
            dm.ADOQ_change.execSql(QStringLiteral("Delete From [%1]").arg(t));
    });
}

} // namespace Cleanup

namespace InputMethods {

namespace {
// Takes zh, zh_CN and ZH-tw alike; an empty code is not Chinese.
bool chinese(const QString& lang) { return lang.startsWith(QStringLiteral("zh"), Qt::CaseInsensitive); }

// [InputMethod] Name=…, Name[zh_CN]=…, LangCode=…
QString fromFcitxConf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString name, zhName, lang;
    bool inSection = false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other section header switches reading off. A line such as Name[zh_CN]=… does not
            // begin with a bracket, so it is never taken for one.
            inSection = line == QStringLiteral("[InputMethod]");
            continue;
        }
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
    // Decided after the whole file is read, because LangCode may follow the names. Name=Pinyin,
    // Name[zh_CN]=拼音 and LangCode=zh_CN give 拼音.
    if (!chinese(lang))
        return {};
    return zhName.isEmpty() ? name : zhName;
}

// <engine><name>…</name><language>zh_CN</language><longname>…</longname></engine>
QStringList fromIbusComponent(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    QXmlStreamReader xml(&f);
    QString name, longName, lang;
    // A component has a name of its own outside its engines; this flag keeps it from being read as
    // an engine's.
    bool inEngine = false;
    // atEnd() also becomes true on a syntax error, so the engines completed before it are still
    // returned.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto tag = xml.name();
            if (tag == QStringLiteral("engine")) {
                inEngine = true;
                // Cleared for each engine, so a missing element doesn't take the value of the
                // engine before.
                name.clear();
                longName.clear();
                lang.clear();
            } else if (inEngine && tag == QStringLiteral("name")) {
                // Reads on to the closing tag of the same element, so the loop does not meet that
                // tag.
                name = xml.readElementText().trimmed();
            } else if (inEngine && tag == QStringLiteral("longname")) {
                longName = xml.readElementText().trimmed();
            } else if (inEngine && tag == QStringLiteral("language")) {
                lang = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement() && xml.name() == QStringLiteral("engine")) {
            inEngine = false;
            if (chinese(lang) && !(longName.isEmpty() && name.isEmpty()))
                out << (longName.isEmpty() ? name : longName);
        }
    }
    return out;
}
} // namespace

QStringList described(const QStringList& dataDirs)
{
    QSet<QString> seen;
    QStringList out;
    auto add = [&](const QString& n) {
        if (!n.isEmpty() && !seen.contains(n)) {
            seen.insert(n);
            out << n;
        }
    };
    // A folder that doesn't exist simply yields no entries.
    for (const QString& base : dataDirs) {
        const QDir fcitx(QDir(base).filePath(QStringLiteral("fcitx5/inputmethod")));
        for (const QString& f : fcitx.entryList({QStringLiteral("*.conf")}, QDir::Files))
            add(fromFcitxConf(fcitx.filePath(f)));
        const QDir ibus(QDir(base).filePath(QStringLiteral("ibus/component")));
        for (const QString& f : ibus.entryList({QStringLiteral("*.xml")}, QDir::Files))
            for (const QString& n : fromIbusComponent(ibus.filePath(f)))
                add(n);
    }
    // Compares Unicode values, so Chinese names are not in pinyin order.
    out.sort();
    return out;
}

QStringList common()
{
    return {QStringLiteral("拼音"), QStringLiteral("双拼"), QStringLiteral("智能拼音"), QStringLiteral("五笔字型"),
            QStringLiteral("五笔拼音"), QStringLiteral("郑码"), QStringLiteral("仓颉"),
            QStringLiteral("中州韵（Rime）")};
}

QStringList offered()
{
    const QStringList here = described(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
    return here.isEmpty() ? common() : here;
}

} // namespace InputMethods
