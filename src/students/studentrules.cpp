/*
 * Text helpers for filters and display, and database functions that read or write one student's
 * attendance and study record. The two readers share the data module's ADOQ_change query, so each
 * copies its result out and closes the query before returning. The functions that write in several
 * steps run them inside one transaction.
 */
#include "studentrules.h"

#include "data/kelvradm.h"

#include <QScopeGuard>

namespace StudentRules {

namespace {
Params student(const QString& number) { return {{QStringLiteral("xybh"), number}}; }
} // namespace

QString quoteFilterText(const QString& text)
{
    // A single quote would end the quoted text of the filter early; doubled, it stands for itself:
    // O'Neil becomes O''Neil.
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return t;
}

QString numberOrNameFilter(const QString& text)
{
    const QString t = quoteFilterText(text.trimmed());
    return QStringLiteral("[学员编号] like '*%1*' or [学员姓名] like '*%1*'").arg(t);
}

QString contactPhone(const QString& mobile, const QString& fixed)
{
    // The separator is there even when a number is empty, so two empty numbers give the separator
    // alone.
    return mobile + QStringLiteral("；") + fixed;
}

qint64 attendanceCount(const QString& number)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select count([课程编号]) from [学员上课登记] where [学员编号]=:xybh"), student(number));
    // A count without grouping returns one row even when nothing matches, so a student with no
    // attendance gives 0.
    const qint64 n = Values::asInt(q.value(0));
    q.close();
    return n;
}

QString studyRecord(const QString& number)
{
    Dataset& q = kelvraDMForm->ADOQ_change;
    q.openSql(QStringLiteral("select * from [学员学习情况] where [学员编号]=:xybh"), student(number));
    // No row gives an empty text, so the caller cannot tell a missing record from a blank one.
    const QString text = q.isEmpty() ? QString() : q.asString(QStringLiteral("学习情况"));
    q.close();
    return text;
}

void saveStudyRecord(const QString& number, const QString& text)
{
    Params p = student(number);
    p.insert(QStringLiteral("xxqk"), text.trimmed());
    Database& db = kelvraDMForm->mainADOC;
    db.transaction([&] {
        // Looks for the row first, to keep one record per student: update it if present, insert it
        // otherwise. A blank text is stored as such and does not delete the row.
        const bool exists = Values::asInt(db.scalar(
                                QStringLiteral("select count(*) from [学员学习情况] where [学员编号]=:xybh"), p)) > 0;
        if (exists)
            db.exec(QStringLiteral("update [学员学习情况] set [学习情况]=:xxqk where [学员编号]=:xybh"), p);
        else
            db.exec(QStringLiteral("insert into [学员学习情况] ([学员编号],[学习情况]) values(:xybh,:xxqk)"), p);
    });
}

int fillCheckinHistory(Dataset& scratch, const QString& number)
{
    Database& db = scratch.database();
    scratch.beginUpdate();
    // Ends the update on every way out, also when a statement throws.
    const auto done = qScopeGuard([&] { scratch.endUpdate(); });
    int rows = 0;
    db.transaction([&] {
        if (!scratch.isOpen())
            scratch.open();
        // The work table's columns by position: number, course name, time.
        const QString table = scratch.tableName();
        // The statements take the column names from the open dataset, which is why it is opened
        // above.
        const auto column = [&](int i) { return QStringLiteral("[%1]").arg(scratch.fieldName(i)); };
        scratch.emptyWorkTable();
        // One statement for the whole history, newest first; the rows of a
        // table just emptied get rowids 1, 2, 3, ... in that order, which
        // become their numbers.
        rows = db.exec(QStringLiteral("insert into [%1] (%2,%3) select [课程名称],[登记时间] from [学员上课登记] "
                                      "where [学员编号]=:xybh order by [登记时间] DESC,rowid DESC")
                           .arg(table, column(1), column(2)),
                       student(number));
        // Subtracting the smallest rowid makes the numbering start at 1 whatever the first rowid
        // is: 5, 6, 7 would give 1, 2, 3.
        if (rows > 0)
            db.exec(QStringLiteral("update [%1] set %2=rowid-(select min(rowid) from [%1])+1").arg(table, column(0)));
        // The rows were written by direct statements, so the dataset has to read them again.
        scratch.refresh();
    });
    scratch.first();
    return rows;
}

} // namespace StudentRules
