/*
 * Matches the column titles of a list to the roster's fields, turns its rows into students with a
 * verdict on each, and inserts those that pass. guessMapping gives one field name per column, and
 * check and write take such a mapping back, so it can be changed in between. check judges in
 * memory, against one reading of the numbers on file and the numbers the list itself gives. write
 * trusts no earlier verdict: it runs check again inside its own transaction and inserts from that
 * result.
 */
#include "rules/students/studentimport.h"

#include "core/clock.h"
#include "data/engine.h"
#include "data/kelvradm.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace StudentImport {

namespace {

// check looks columns up by these exact texts, as guessMapping wrote them. A field spelled
// differently in fields() and in check would be read as an empty cell, with no error.
const QString kNumber = QStringLiteral("学员编号");
const QString kName = QStringLiteral("学员姓名");
const QString kEnrolled = QStringLiteral("入学时间");
const QString kBirthday = QStringLiteral("学员生日");

// Titles other lists give the fields, after the roster's own.
// clang-format off
const QList<QPair<QString, QStringList>>& otherTitles()
{
    static const QList<QPair<QString, QStringList>> all = {
        {kNumber, {QStringLiteral("编号"), QStringLiteral("学号"), QStringLiteral("卡号")}},
        {kName, {QStringLiteral("姓名"), QStringLiteral("名字"), QStringLiteral("学生姓名")}},
        {kEnrolled, {QStringLiteral("入学日期"), QStringLiteral("报名日期"), QStringLiteral("报名时间")}},
        {QStringLiteral("移动电话"), {QStringLiteral("手机"), QStringLiteral("手机号"), QStringLiteral("手机号码"), QStringLiteral("电话"), QStringLiteral("联系电话")}},
        {QStringLiteral("固定电话"), {QStringLiteral("固话"), QStringLiteral("座机"), QStringLiteral("家庭电话")}},
        {kBirthday, {QStringLiteral("生日"), QStringLiteral("出生日期")}},
        {QStringLiteral("学员性别"), {QStringLiteral("性别")}},
        {QStringLiteral("学员状态"), {QStringLiteral("状态")}},
        {QStringLiteral("报名途径"), {QStringLiteral("来源"), QStringLiteral("途径")}},
        {QStringLiteral("证件号码"), {QStringLiteral("身份证号"), QStringLiteral("身份证号码"), QStringLiteral("身份证")}},
        {QStringLiteral("联系地址"), {QStringLiteral("地址"), QStringLiteral("家庭地址"), QStringLiteral("住址")}},
        {QStringLiteral("备注信息"), {QStringLiteral("备注")}},
    };
    return all;
}
// clang-format on

QString normalTitle(const QString& t)
{
    // Spaces inside the title go too, the ASCII one and the full-width U+3000, so “姓 名” is found
    // as 姓名.
    QString s = t.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x3000));
    return s;
}

// A date as lists write it: 2025-09-01, 2025/9/1, 2025.9.1, 2025年9月1日,
// with or without a time of day; an invalid date for anything else.
QDate dateOf(const QString& text)
{
    // The shared parser goes first; the pattern below takes the forms it turns down.
    const QDateTime dt = Values::parseDateTime(text);
    if (dt.isValid())
        return dt.date();
    // Day and month may have one digit, and a time of day is accepted but dropped: 2025年9月1日 gives
    // 2025, 9 and 1.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?(\\s+\\d{1,2}:\\d{2}(:\\d{2})?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // The pattern checks digits only. A day that does not exist, such as 2025-2-30, becomes an
    // invalid QDate here, so callers need just the one isValid test.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// Read whole in one pass, so that check can test each row without a query of its own.
QSet<QString> numbersOnFile()
{
    QSet<QString> out;
    Database& db = kelvraDMForm->mainADOC;
    const QString sql = QStringLiteral("select [学员编号] from [学员基本信息]");
    Statement* s = db.prepare(sql);
    StatementScope scope(s);
    while (s->step())
        out.insert(QString::fromUtf8(s->bytes(0)));
    return out;
}

} // namespace

const QStringList& fields()
{
    // 证件类型 has no other words in otherTitles, so only its own title finds it.
    static const QStringList all = {
        kNumber,
        kName,
        kEnrolled,
        QStringLiteral("移动电话"),
        QStringLiteral("固定电话"),
        kBirthday,
        QStringLiteral("学员性别"),
        QStringLiteral("学员状态"),
        QStringLiteral("报名途径"),
        QStringLiteral("证件类型"),
        QStringLiteral("证件号码"),
        QStringLiteral("联系地址"),
        QStringLiteral("备注信息"),
    };
    return all;
}

QStringList guessMapping(const QStringList& titles)
{
    // Same length and order as the titles; a column nobody recognises keeps its empty string.
    QStringList mapping(titles.size());
    QSet<QString> taken;
    const auto give = [&](int col, const QString& field) {
        // Both tests are needed: a column keeps its first field, and a field its first column.
        // With the titles 姓名 and 名字, the first becomes 学员姓名 and the second stays empty.
        if (mapping[col].isEmpty() && !taken.contains(field)) {
            mapping[col] = field;
            taken.insert(field);
        }
    };
    // The roster's own titles first, then the other words, so that a list
    // with both 移动电话 and 电话 keeps 移动电话 where it is.
    for (int c = 0; c < titles.size(); ++c)
        if (fields().contains(normalTitle(titles[c])))
            give(c, normalTitle(titles[c]));
    for (int c = 0; c < titles.size(); ++c)
        for (const auto& [field, words] : otherTitles())
            if (words.contains(normalTitle(titles[c])))
                give(c, field);
    return mapping;
}

QList<Row> check(const QList<QStringList>& rows, const QStringList& mapping)
{
    // A field without a column, a row too short to reach it and a blank cell all read as empty
    // text, so the checks below need not tell them apart.
    const auto cell = [&](const QStringList& row, const QString& field) {
        const qsizetype col = mapping.indexOf(field);
        return col < 0 ? QString() : row.value(col).trimmed();
    };
    const QSet<QString> existing = numbersOnFile();
    // The numbers the file gives, so that numbering skips them.
    QSet<QString> given;
    // Gathered before any number is handed out, so that a blank row near the top cannot take a
    // number that a row further down states.
    for (const QStringList& r : rows)
        given.insert(cell(r, kNumber));

    const Registration::Numbering numbering = Registration::numbering();
    // Asked for at the first row that needs a number and then kept, so a list that brings all its
    // numbers never asks.
    std::optional<Registration::Proposal> proposal;
    qint64 next = 0;
    const auto nextNumber = [&]() -> QString {
        if (!proposal) {
            proposal = Registration::proposeNumber(numbering.digits);
            next = proposal->number.toLongLong();
        }
        if (!proposal->problem.isEmpty())
            return {};
        // With 4 digits and a proposal of 0012, where the list gives 0012 and a student has 0013,
        // this returns 0014 and leaves next at 15, so the following blank row starts beyond it.
        // Padding never shortens: 10000 stays five digits.
        for (;; ++next) {
            const QString n = QString::number(next).rightJustified(qMax(0, numbering.digits), QLatin1Char('0'));
            if (!existing.contains(n) && !given.contains(n)) {
                ++next;
                return n;
            }
        }
    };

    QHash<QString, int> lineOf; // numbers taken by earlier rows
    QList<Row> out;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        Row row;
        row.line = i + 2;
        Registration::Student& s = row.student;
        s.number = cell(r, kNumber);
        s.name = cell(r, kName);
        s.mobile = cell(r, QStringLiteral("移动电话"));
        s.fixed = cell(r, QStringLiteral("固定电话"));
        s.sex = cell(r, QStringLiteral("学员性别"));
        s.status = cell(r, QStringLiteral("学员状态"));
        // Without a status the student counts as active: 正常 is the value
        // StudentRules::activeFilter selects.
        if (s.status.isEmpty())
            s.status = QStringLiteral("正常");
        s.source = cell(r, QStringLiteral("报名途径"));
        s.idType = cell(r, QStringLiteral("证件类型"));
        s.idNumber = cell(r, QStringLiteral("证件号码"));
        s.address = cell(r, QStringLiteral("联系地址"));
        s.remarks = cell(r, QStringLiteral("备注信息"));
        const QString enrolled = cell(r, kEnrolled);
        const QString birthday = cell(r, kBirthday);
        // Blank means today; text that is no date gives an invalid date, which is refused below. A
        // blank birthday is allowed and stays null.
        s.enrolled = enrolled.isEmpty() ? Clock::today() : dateOf(enrolled);
        s.birthday = birthday.isEmpty() ? QDate() : dateOf(birthday);

        // Noted before the number is filled in, so that a number that could not be proposed is
        // told apart from one left blank while numbering is by hand.
        const bool numbered = s.number.isEmpty() && numbering.automatic;
        if (numbered)
            s.number = nextNumber();
        // The first failing test gives the message, so the order matters when a row has several
        // faults. A number from nextNumber cannot fail the duplicate tests, as it skips those on
        // file and in the list.
        row.refusal = [&]() -> QString {
            if (numbered && s.number.isEmpty())
                return proposal->problem;
            if (s.number.isEmpty())
                return QStringLiteral("学员编号不能为空！");
            if (s.name.isEmpty())
                return QStringLiteral("学员姓名不能为空！");
            if (existing.contains(s.number))
                return QStringLiteral("重复的学员编号！（已有此编号的学员）");
            if (lineOf.contains(s.number))
                return QStringLiteral("重复的学员编号！（与第%1行相同）").arg(lineOf.value(s.number));
            if (!s.enrolled.isValid())
                return QStringLiteral("入学时间“%1”不是日期！").arg(enrolled);
            if (!birthday.isEmpty() && !s.birthday.isValid())
                return QStringLiteral("学员生日“%1”不是日期！").arg(birthday);
            return {};
        }();
        if (!s.number.isEmpty() && !lineOf.contains(s.number))
            lineOf.insert(s.number, row.line);
        out.append(row);
    }
    return out;
}

int write(const QList<QStringList>& rows, const QStringList& mapping)
{
    Database& db = kelvraDMForm->mainADOC;
    int written = 0;
    db.transaction([&] {
        // Queued on the settings row as registrations are, so that the
        // numbers are tested against what another desk wrote meanwhile.
        db.exec(QStringLiteral("update [其它设置] set [编号位数]=[编号位数]"));
        // Set again inside the body, so that a body run more than once would count only its last
        // run.
        written = 0;
        for (const Row& r : check(rows, mapping)) {
            // A refused row is passed over and does not stop the others, so the result can be less
            // than the number of rows.
            if (!r.refusal.isEmpty())
                continue;
            Registration::insert(db, r.student);
            ++written;
        }
    });
    return written;
}

} // namespace StudentImport
