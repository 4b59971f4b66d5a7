#pragma once
// Filter expressions over the rows of a client-side dataset, e.g.
//   [学员编号] like '*张*' or [学员姓名] like '*张*'
//   ([课程状态]='正常' and [学费]>=100) or not [选中课程]=true
// A text is parsed once against the dataset's columns: columns are resolved,
// literals converted to the column's kind and like patterns compiled, so
// matching a row does no parsing and (for text columns) no allocation.
//
// Grammar (keywords case-insensitive, whitespace free between tokens):
//   expr       := andExpr ( OR andExpr )*
//   andExpr    := term ( AND term )*
//   term       := NOT term | '(' expr ')' | comparison
//   comparison := '[' column ']' ( = | <> | < | > | <= | >= ) literal
//               | '[' column ']' LIKE 'pattern'
//               | '[' column ']' IN '(' literal ( ',' literal )* ')'   (text columns)
//   literal    := 'text with '' for a quote' | number | true | false
//
// Comparisons with a Null field are unknown, as in SQL: they never match,
// `<>` included, and `not` of an unknown is still unknown.
#include "core/values.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace filter {

namespace detail {
struct Node;
struct Search;
} // namespace detail

struct Column {
    QString name;
    FieldKind kind;
};

// Malformed text, an unknown column or a literal that does not fit its
// column. what() is a message for the operator, in Chinese.
class FilterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Filter {
public:
    Filter(); // empty: matches everything
    // Throws FilterError; blank text is an error too (the caller decides
    // whether "no text" means "no filter").
    static Filter parse(const QString& text, const QList<Column>& columns);

    bool isEmpty() const { return !m_root; }

    // valueAt(i) returns the value of column i (the index into the column list
    // given to parse), held as described in platform/values.h.
    bool matches(const std::function<QVariant(int)>& valueAt) const;
    // The same for values held side by side: column i at row[i].
    bool matches(const QVariant* row) const;

    // The same condition as a WHERE fragment for SQLite, with '?' placeholders
    // and their values in order (each a QString, a qint64 or, for money, a
    // Money). It selects the
    // rows matches() accepts when the columns are stored as this system stores
    // them: text TEXT, integer INTEGER, money INTEGER cents, date/time TEXT
    // "yyyy-MM-dd hh:mm:ss", yes/no INTEGER 0/1. Every term translates, like on
    // money, date/time and yes/no included (against the text a grid shows), so
    // the result is always engaged at present; an empty filter gives an empty
    // where.
    struct Sql {
        QString where;
        QVariantList binds;
    };
    std::optional<Sql> toSql() const;

private:
    explicit Filter(std::shared_ptr<const detail::Node> root);
    std::shared_ptr<const detail::Node> m_root;
    // Set when the whole condition is "one of these text columns contains
    // this text" (a list's search box): matched by searching the strings.
    std::shared_ptr<const detail::Search> m_search;
};

} // namespace filter
