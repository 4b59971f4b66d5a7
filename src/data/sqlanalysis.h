#pragma once
// What a statement's text says about the values in it: the kind of the column
// each :parameter or quoted literal meets (in a comparison, between, in (...),
// set col=..., an insert's column list) and the kind of the expressions of the
// select list (money sums, the latest of a date column). Worked out once per
// prepared statement, so that a date given as text and money given as a
// floating value or text reach the engine in the form the columns hold.
#include "core/values.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace SqlAnalysis {

struct TableColumn {
    QString name;
    FieldKind kind;
    bool key = false; // the column rowid stands for (an identity key, or a hidden one)
};
// The columns of a table in their order; empty for a table that does not exist.
using ColumnsOf = std::function<QList<TableColumn>(const QString& table)>;

struct Result {
    // The text to prepare: quoted dates beside a date/time column in the
    // stored form, quoted amounts ('12.5') beside a money column as cents.
    // Otherwise the statement as written (a number is already cents).
    QString sql;
    // Parameter name (without the colon) -> kind of the column it meets. A
    // parameter that meets columns of different kinds is left out.
    QHash<QString, FieldKind> params;
    // Per result column of a select: the kind of an expression the engine
    // declares no type for (sum of money columns, max of a date column).
    QList<std::optional<FieldKind>> columns;
    bool schemaChange = false; // create, drop, alter
    // Server dialect: the parameter name behind each $n (from $1), and
    // whether the text ends in "returning" the key of the inserted rows.
    QStringList positional;
    bool returnsKey = false;
    // An insert giving the key itself: (table, key column), whose identity
    // must go on after the largest key once the rows are in.
    QStringList identity;
    // A select of every row of one table: no where, group, limit, join,
    // union or distinct.
    bool wholeTable = false;
};

// The file's dialect is the one statements are written in. For a server the
// text is rewritten into its dialect: [names] quoted, :name parameters as $n,
// rowid as the table's key, ifnull, glob and like as the server has them, a
// date column read as text where the statement treats it as text (substr,
// ||, like), 0/1 beside a yes/no column as false/true, a subquery in from
// given a name, and an insert returning the key it made.
enum class Dialect { File, Server };

Result analyse(const QString& sql, const ColumnsOf& columnsOf, Dialect dialect = Dialect::File);

// "2026-12-01", "2026-12-1 8:30", "2026/12/01 23:59:59" as the stored
// "yyyy-MM-dd hh:mm:ss" (a date alone is midnight); empty when the text is
// not a date.
QString canonicalDateTime(const QString& text);

} // namespace SqlAnalysis
