/*
 * Reads a student's row, proposes the next number and writes new or changed students. find() and
 * fromRow() bring a row in; particulars() sends one out under bound names that the insert and
 * update statements share. insert(), add() and update() each wrap their statements in a
 * transaction, so the row, its pinyin and its audit entry stand or fall together; add() runs
 * insert() inside its own and then sells the courses. Most functions use the datasets or the main
 * connection of the global kelvraDMForm, which must exist by then; insert() works on the Database
 * handed to it.
 */
#include "rules/students/registration.h"

#include "data/kelvradm.h"
#include "rules/admin/audit.h"
#include "rules/students/pinyin.h"

#include <limits>
#include <optional>

namespace Registration {

namespace {

// The fourteen values bound by both insert() and update(), so a placeholder added to either
// statement needs its entry here. The photo path goes in untrimmed, and an invalid birthday
// becomes a null value.
Params particulars(const Student& s)
{
    return {{QStringLiteral("xybh"), s.number.trimmed()},
            {QStringLiteral("xyxm"), s.name.trimmed()},
            {QStringLiteral("rxsj"), s.enrolled},
            {QStringLiteral("yddh"), s.mobile.trimmed()},
            {QStringLiteral("gddh"), s.fixed.trimmed()},
            {QStringLiteral("xysr"), s.birthday.isValid() ? QVariant(s.birthday) : QVariant()},
            {QStringLiteral("xyxb"), s.sex.trimmed()},
            {QStringLiteral("xyzt"), s.status.trimmed()},
            {QStringLiteral("bmtj"), s.source.trimmed()},
            {QStringLiteral("zjlx"), s.idType.trimmed()},
            {QStringLiteral("zjhm"), s.idNumber.trimmed()},
            {QStringLiteral("lxdz"), s.address.trimmed()},
            {QStringLiteral("bzxx"), s.remarks.trimmed()},
            {QStringLiteral("xyzp"), s.photo}};
}

// A number made only of digits that can still be counted on by one.
std::optional<qint64> countable(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Tested by character because toLongLong() alone would also take a sign or surrounding blanks:
    // "0099" passes and gives 99, "-5" and "12A" give nothing.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // 9223372036854775807 still parses, but proposeNumber() adds one and that would overflow, so
    // it is refused like a longer number.
    if (!ok || n == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return n;
}

} // namespace

// Leaves ADOQ_xybhxx open on the row it found, for fromRow() to read; the next find() replaces it.
bool find(const QString& number)
{
    Dataset& q = kelvraDMForm->ADOQ_xybhxx;
    q.reopen({{QStringLiteral("xybh"), number.trimmed()}});
    return !q.isEmpty();
}

Student fromRow(const Dataset& r)
{
    Student s;
    s.number = r.asString(QStringLiteral("学员编号"));
    s.name = r.asString(QStringLiteral("学员姓名"));
    s.enrolled = r.asDateTime(QStringLiteral("入学时间")).date();
    s.mobile = r.asString(QStringLiteral("移动电话"));
    s.fixed = r.asString(QStringLiteral("固定电话"));
    // Null is tested first, so a missing birthday comes back as the invalid QDate that
    // particulars() turns into Null again.
    s.birthday = r.isNull(QStringLiteral("学员生日")) ? QDate() : r.asDateTime(QStringLiteral("学员生日")).date();
    s.sex = r.asString(QStringLiteral("学员性别"));
    s.status = r.asString(QStringLiteral("学员状态"));
    s.source = r.asString(QStringLiteral("报名途径"));
    s.idType = r.asString(QStringLiteral("证件类型"));
    s.idNumber = r.asString(QStringLiteral("证件号码"));
    s.address = r.asString(QStringLiteral("联系地址"));
    s.remarks = r.asString(QStringLiteral("备注信息"));
    s.photo = r.asString(QStringLiteral("学员照片"));
    return s;
}

Numbering numbering()
{
    Dataset& qtsz = kelvraDMForm->ADODS_qtsz;
    // Closed and opened again so that the settings are read afresh; both values are copied into n
    // before the dataset closes.
    qtsz.close();
    qtsz.open();
    const Numbering n{qtsz.asBool(QStringLiteral("自动编号")), int(qtsz.asInt(QStringLiteral("编号位数")))};
    qtsz.close();
    return n;
}

Proposal proposeNumber(int digits)
{
    Database& db = kelvraDMForm->mainADOC;
    const QVariant first = db.scalar(
        QStringLiteral("select [学员编号] from [学员基本信息] order by [学员编号] DESC limit 1"));
    // With "0099" first and 4 digits, 99 is counted on to 100 and padded to "0100". A null answer
    // counts as 0, so the proposal is then "0001".
    std::optional<qint64> highest = first.isNull() ? std::optional<qint64>(0) : countable(first.toString());
    // Reached when the first number is, say, "A12". Among "A12", "0100" and "99" the query below
    // picks "0100": three digits without its zeros against two.
    if (!highest) {
        // The numerically highest all-digit number: longest once leading
        // zeros are gone, then highest in text order.
        const QVariant numeric = db.scalar(QStringLiteral(
            "select [学员编号] from [学员基本信息] where [学员编号]<>'' and [学员编号] not glob '*[^0-9]*' "
            "order by length(ltrim([学员编号],'0')) DESC, ltrim([学员编号],'0') DESC limit 1"));
        highest = numeric.isNull() ? std::optional<qint64>(0) : countable(numeric.toString());
    }
    // A number too long for 64 bits is still all digits, so the second query returns it as well
    // and nothing countable is left.
    if (!highest)
        return {QString(), QStringLiteral("现有的学员编号太大，无法自动编号，请输入学员编号！")};
    // The digits are a least width, not a limit: 12345 with 4 digits becomes "12346", uncut. A
    // negative setting means no padding.
    return {QString::number(*highest + 1).rightJustified(qMax(0, digits), QLatin1Char('0')), QString()};
}

void insert(Database& db, const Student& student, const QString& operatorName)
{
    const QString number = student.number.trimmed();
    db.transaction([&] {
        db.exec(QStringLiteral(
                    "insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员生日],[学员性别],[学员状态],[报名途径],[证件类型],[证件号码],[联系地址],[备注信息],[学员照片]) "
                    "values(:xybh,:xyxm,:rxsj,:yddh,:gddh,:xysr,:xyxb,:xyzt,:bmtj,:zjlx,:zjhm,:lxdz,:bzxx,:xyzp)"),
                particulars(student));
        Pinyin::save(db, number, student.name.trimmed());
        // After the insert, since the fields are looked up by number and the row has to be there
        // to be found.
        Audit::record(db, Audit::Kind::Registration, number, Audit::fieldsText(Audit::studentFields(db, number)),
                      operatorName.isEmpty() ? Audit::loggedIn() : operatorName);
    });
}

QString add(const Student& student, const QList<Enrolment::Course>& courses, Money feeTotal, Money discount,
            Money received, const QString& remark, const QString& operatorName, qint64 prospectId,
            const QString& method, Receipts::Receipt* receipt)
{
    Database& db = kelvraDMForm->mainADOC;
    QString refusal;
    db.transaction([&] {
        // Registrations queue on the one settings row: an engine that lets
        // two transactions read side by side makes the second wait for the
        // first (or retries it), so the test below sees the first's student.
        db.exec(QStringLiteral("update [其它设置] set [编号位数]=[编号位数]"));
        // Two desks proposing the same new number: the second to write finds
        // the first one's student here and writes nothing.
        if (Values::asInt(db.scalar(QStringLiteral("select count(*) from [学员基本信息] where [学员编号]=:xybh"),
                                    {{QStringLiteral("xybh"), student.number.trimmed()}}))
            > 0) {
            refusal = duplicateNumber();
            // Leaves only the lambda: the transaction ends with 编号位数 set to itself, add() returns
            // the refusal, and the caller's receipt stays untouched.
            return;
        }
        insert(db, student, operatorName);
        // Given the same trimmed number that insert() has just stored, so the sale is booked under
        // the number the student is found by.
        const Receipts::Receipt made = Enrolment::sell(student.number.trimmed(), student.name.trimmed(), courses,
                                                       feeTotal, discount, received, remark, operatorName, method);
        if (receipt)
            *receipt = made;
        if (prospectId != 0)
            db.exec(QStringLiteral("delete from [意向学员] where [编号]=:bh"), {{QStringLiteral("bh"), prospectId}});
    });
    return refusal;
}

void update(const Student& student)
{
    Database& db = kelvraDMForm->mainADOC;
    const QString number = student.number.trimmed();
    db.transaction([&] {
        // Read before the statement runs; afterwards both sides of changes() would show the new
        // values and the audit entry would lose the old ones.
        const Audit::Fields before = Audit::studentFields(db, number);
        db.exec(QStringLiteral(
                    "update [学员基本信息] set [学员姓名]=:xyxm,[入学时间]=:rxsj,[移动电话]=:yddh,[固定电话]=:gddh,[学员生日]=:xysr,"
                    "[学员性别]=:xyxb,[学员状态]=:xyzt,[报名途径]=:bmtj,[证件类型]=:zjlx,[证件号码]=:zjhm,[联系地址]=:lxdz,"
                    "[备注信息]=:bzxx,[学员照片]=:xyzp where [学员编号]=:xybh"),
                particulars(student));
        Pinyin::save(db, number, student.name.trimmed());
        Audit::record(db, Audit::Kind::Edit, number, Audit::changes(before, Audit::studentFields(db, number)));
    });
}

} // namespace Registration
