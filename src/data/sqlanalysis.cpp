/*
 * Reads one SQL statement written in the file's dialect and works out which column kinds its
 * parameters and result columns have, then returns the statement with literals adjusted or, for a
 * server, translated. tokenize() cuts the text into tokens with their positions, and Analyser goes
 * over that list several times: first to learn tables and aliases, then to pair values with
 * columns. The passes leave parameter kinds, replacements and text to insert in shared maps keyed
 * by name or token index. The statement is put together only at the end from the original text and
 * those maps, so what no rule touches stays as written. It recognises patterns instead of parsing
 * the full grammar, and gives no kind where no pattern fits.
 */
#include "sqlanalysis.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace SqlAnalysis {

namespace {

// The text is the decoded value, while start and end delimit the original spelling, quotes
// included. Replacements work on those positions, so [学费] has the text 学费 but covers four
// characters of the statement.
struct Tok {
    enum Type { Ident, Keyword, String, Number, Param, Op };
    Type type;
    QString text; // name, keyword in lower case, string value, number, parameter name, operator
    int start;    // position in the statement text
    int end;
};

// A bare word found here becomes a Keyword and so ends an operand in scanBack() and scanForward().
// Function names such as min or ifnull are left out because isFunctionCall() expects an Ident. A
// column named like one of these words is recognised only in brackets or quotes.
const QSet<QString>& keywords()
{
    // clang-format off
    static const QSet<QString> k = {
        QStringLiteral("select"),  QStringLiteral("from"),     QStringLiteral("where"),    QStringLiteral("and"),
        QStringLiteral("or"),      QStringLiteral("not"),      QStringLiteral("on"),       QStringLiteral("join"),
        QStringLiteral("inner"),   QStringLiteral("left"),     QStringLiteral("right"),    QStringLiteral("outer"),
        QStringLiteral("cross"),   QStringLiteral("natural"),  QStringLiteral("using"),    QStringLiteral("group"),
        QStringLiteral("by"),      QStringLiteral("order"),    QStringLiteral("having"),   QStringLiteral("limit"),
        QStringLiteral("offset"),  QStringLiteral("union"),    QStringLiteral("all"),      QStringLiteral("except"),
        QStringLiteral("intersect"), QStringLiteral("insert"), QStringLiteral("into"),     QStringLiteral("values"),
        QStringLiteral("update"),  QStringLiteral("set"),      QStringLiteral("delete"),   QStringLiteral("as"),
        QStringLiteral("in"),      QStringLiteral("is"),       QStringLiteral("null"),     QStringLiteral("like"),
        QStringLiteral("glob"),    QStringLiteral("between"),  QStringLiteral("case"),     QStringLiteral("when"),
        QStringLiteral("then"),    QStringLiteral("else"),     QStringLiteral("end"),      QStringLiteral("distinct"),
        QStringLiteral("asc"),     QStringLiteral("desc"),     QStringLiteral("exists"),   QStringLiteral("default"),
        QStringLiteral("replace"), QStringLiteral("escape"),   QStringLiteral("collate"),  QStringLiteral("create"),
        QStringLiteral("drop"),    QStringLiteral("alter"),    QStringLiteral("table"),    QStringLiteral("index"),
        QStringLiteral("view"),    QStringLiteral("trigger"),  QStringLiteral("pragma"),   QStringLiteral("begin"),
        QStringLiteral("commit"),  QStringLiteral("rollback"), QStringLiteral("savepoint"), QStringLiteral("release"),
        QStringLiteral("with"),    QStringLiteral("cast"),     QStringLiteral("match"),    QStringLiteral("regexp"),
        QStringLiteral("isnull"),  QStringLiteral("notnull"),  QStringLiteral("vacuum"),   QStringLiteral("attach"),
        QStringLiteral("detach"),
    };
    // clang-format on
    return k;
}

// Limited to ASCII digits, unlike QChar::isDigit(), since only these form SQL numbers.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 0x7f; }

// Spaces and comments give no token, but they are not lost: the statement is later rebuilt from
// the original text between token positions. A quote, bracket or comment left open runs to the end
// of the text, so the loop ends for any input.
QList<Tok> tokenize(const QString& s)
{
    QList<Tok> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments are skipped before operators are looked at, so a colon or a question mark
        // inside one is not taken for a parameter.
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int e = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = e < 0 ? n : e + 2;
            continue;
        }
        const int start = i;
        // A bracketed name ends at the first closing bracket; there is no way to escape one. It is
        // an Ident even when the word is a keyword, so [index] can name a column.
        if (c == QLatin1Char('[')) {
            int e = int(s.indexOf(QLatin1Char(']'), i + 1));
            if (e < 0)
                e = n;
            out.append({Tok::Ident, s.mid(i + 1, e - i - 1), start, qMin(n, e + 1)});
            i = qMin(n, e + 1);
            continue;
        }
        // Single quotes make a string; double quotes and backticks make a name. The decoded text
        // goes into the token without its quotes.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            QString v;
            ++i;
            while (i < n) {
                // A doubled quote stands for one quote character and does not end the token:
                // 'it''s' yields it's as one string.
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        v += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            out.append({c == QLatin1Char('\'') ? Tok::String : Tok::Ident, v, start, i});
            continue;
        }
        // A dot starts a number only when a digit follows, otherwise the dot in t.col would be
        // swallowed. A sign in front is an operator of its own, so -4 is two tokens, which the
        // substr rule in serverText() depends on.
        if (isDigit(c) || (c == QLatin1Char('.') && isDigit(next))) {
            while (i < n && (isDigit(s[i]) || s[i] == QLatin1Char('.')))
                ++i;
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                ++i;
                if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
                    ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            out.append({Tok::Number, s.mid(start, i - start), start, i});
            continue;
        }
        // The marker is dropped from the name, so :id and @id are the same parameter for note()
        // and for the numbering in serverText().
        if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && i + 1 < n && isIdentChar(next)) {
            ++i;
            while (i < n && isIdentChar(s[i]))
                ++i;
            out.append({Tok::Param, s.mid(start + 1, i - start - 1), start, i});
            continue;
        }
        // A question mark gets an empty name. note() skips it for that reason, and serverText()
        // gives each one a fresh position instead of sharing a number.
        if (c == QLatin1Char('?')) {
            ++i;
            while (i < n && isDigit(s[i]))
                ++i;
            out.append({Tok::Param, QString(), start, i});
            continue;
        }
        // The lower-case form is used for the lookup and kept for keywords only. An identifier
        // keeps its spelling, and comparisons of names go through lower() instead.
        if (isIdentChar(c)) {
            while (i < n && isIdentChar(s[i]))
                ++i;
            const QString word = s.mid(start, i - start);
            const QString low = word.toLower();
            out.append(keywords().contains(low) ? Tok{Tok::Keyword, low, start, i} : Tok{Tok::Ident, word, start, i});
            continue;
        }
        // Pairs are tried before single characters. Splitting <= into < and = would show
        // comparisons() two operators with an empty operand between them.
        static const char* const twoChar[] = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>"};
        bool two = false;
        for (const char* op : twoChar) {
            if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1])) {
                out.append({Tok::Op, QString::fromLatin1(op), start, i + 2});
                i += 2;
                two = true;
                break;
            }
        }
        // Any other character becomes an operator of its own, so the scan moves forward even over
        // characters SQL does not know.
        if (!two)
            out.append({Tok::Op, QString(c), start, ++i});
    }
    return out;
}

QString lower(const QString& s) { return s.toLower(); }

// One object handles one statement, and run() is called once: the passes add to the maps below,
// and serverText() adds more while it writes. Positions passed between methods are token indexes,
// not text positions, and ranges are half open, written [b, e).
class Analyser {
public:
    Analyser(const QString& sql, const ColumnsOf& columnsOf, bool server)
        : m_sql(sql),
          m_t(tokenize(sql)),
          m_columnsOf(columnsOf),
          m_server(server)
    {
        // Gives each token its parenthesis depth. Both parentheses of a pair carry the depth
        // outside them and what they enclose is one deeper: in "in (1, 2)" the parentheses have 0
        // and the 1 has 1. matching(), listItems() and selectItems() are built on this.
        m_depth.resize(m_t.size());
        int d = 0;
        for (int i = 0; i < m_t.size(); ++i) {
            // The closing parenthesis lowers the depth before it is stored, which makes it equal
            // to its opening one. A surplus closing parenthesis stays at 0 and does not turn
            // negative.
            if (isOp(i, ")") && d > 0)
                --d;
            m_depth[i] = d;
            if (isOp(i, "("))
                ++d;
        }
    }

    // Drives the passes and fills the result. Whether a statement is a query, an insert or a
    // schema change is decided by its first token, so one that starts with another word, such as
    // with, gets no result columns and is not reported as a whole table.
    Result run()
    {
        Result r;
        if (m_t.isEmpty()) {
            r.sql = m_sql;
            return r;
        }
        r.schemaChange = isKw(0, "create") || isKw(0, "drop") || isKw(0, "alter");
        if (r.schemaChange || isKw(0, "pragma") || isKw(0, "begin") || isKw(0, "commit") || isKw(0, "rollback")
            || isKw(0, "savepoint") || isKw(0, "release") || isKw(0, "vacuum") || isKw(0, "attach") || isKw(0, "detach")) {
            r.sql = m_server ? serverText(r) : m_sql;
            return r;
        }
        // The order matters. exprKind() looks names up in the tables and aliases, so these two
        // passes come before the ones that ask for kinds, and the select aliases need the tables
        // to be known already.
        collectTables();
        collectSelectAliases();
        comparisons();
        betweens();
        inLists();
        insertValues();

        if (isKw(0, "select")) {
            r.columns = resultColumns();
            r.wholeTable = wholeTable();
        }
        // A parameter that met two different kinds is left out, since one bound value could not be
        // converted for both. The caller finds no kind for it.
        for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
            if (!m_conflicts.contains(it.key()))
                r.params.insert(it.key(), it.value());
        if (m_server) {
            // Runs after the value passes so that its text nests inside theirs: a cast put around
            // an operand by assign() is already in the maps, and to_char is added on the inner
            // side of it.
            datesAsText();
            r.sql = serverText(r);
        } else {
            r.sql = rewritten();
        }
        return r;
    }

private:
    // A column reference as a token range, one token for a bare name and three for t.col. An empty
    // kind means it looks like a column but its table or type is unknown, which is different from
    // having no Ref at all.
    struct Ref {
        int begin, end;
        std::optional<FieldKind> kind;
    };
    struct Item {
        int begin, end; // the expression, without its alias
        QString alias;
    };
    // The same columns in two forms: in declared order for inserts without a column list and for
    // counting a star, and by name for lookups.
    struct TableInfo {
        QList<TableColumn> ordered;
        QHash<QString, FieldKind> byName; // lower-case names
    };

    int size() const { return int(m_t.size()); }
    // Answers false for an index outside the list, as isKw() and isType() do. Callers depend on
    // that when they look at i - 1 or i + 3 without checking the range first.
    bool isOp(int i, const char* op) const
    {
        return i >= 0 && i < size() && m_t[i].type == Tok::Op && m_t[i].text == QLatin1String(op);
    }
    bool isKw(int i, const char* kw) const
    {
        return i >= 0 && i < size() && m_t[i].type == Tok::Keyword && m_t[i].text == QLatin1String(kw);
    }
    bool isType(int i, Tok::Type t) const { return i >= 0 && i < size() && m_t[i].type == t; }
    // Covers the symbols only. The words in, between and like are keywords and are dealt with by
    // passes of their own.
    bool isComparison(int i) const
    {
        if (!isType(i, Tok::Op))
            return false;
        const QString& o = m_t[i].text;
        return o == QLatin1String("=") || o == QLatin1String("==") || o == QLatin1String("<>")
               || o == QLatin1String("!=") || o == QLatin1String("<") || o == QLatin1String(">")
               || o == QLatin1String("<=") || o == QLatin1String(">=");
    }
    bool isValue(int i) const { return isType(i, Tok::Param) || isType(i, Tok::String) || isType(i, Tok::Number); }
    // Keywords in front of a parenthesis, such as in or values, are not calls, because the name
    // must be an Ident.
    bool isFunctionCall(int i) const { return isType(i, Tok::Ident) && isOp(i + 1, "("); }

    // Expects an opening parenthesis at open. Without a partner it returns size(), which callers
    // use as the end of a range, so an unfinished statement does not lead outside the token list.
    int matching(int open) const
    {
        for (int k = open + 1; k < size(); ++k)
            if (isOp(k, ")") && m_depth[k] == m_depth[open])
                return k;
        return size();
    }

    // Asks columnsOf once for each name and remembers the answer, an empty one too, so an unknown
    // table is not looked up again. The reference points into m_tableCache, and a later call that
    // inserts can invalidate it, so copy what is needed before asking for another table.
    const TableInfo& table(const QString& name) const
    {
        const QString key = lower(name);
        auto it = m_tableCache.find(key);
        if (it == m_tableCache.end()) {
            TableInfo info;
            if (m_columnsOf)
                info.ordered = m_columnsOf(name);
            for (const TableColumn& c : std::as_const(info.ordered))
                info.byName.insert(lower(c.name), c.kind);
            it = m_tableCache.insert(key, info);
        }
        return it.value();
    }

    // ---- tables and their aliases

    int tableRef(int k, bool topLevel)
    {
        // Reads one table reference at k and returns the index after it, which lets
        // collectTables() see whether a comma follows. The inside of a subquery is jumped over
        // here; its own from is met later when that loop reaches it, at a greater depth.
        if (isOp(k, "(")) {
            const int close = matching(k);
            int after = close + 1;
            if (topLevel)
                m_topLevelSubquery = true;
            m_subquery = true;
            // Looks for a name with or without as. Only a parenthesis that opens with select and
            // has no name is remembered, by its closing parenthesis, so that serverText() can add
            // one; a parenthesised join stays without.
            if (isKw(after, "as") && isType(after + 1, Tok::Ident))
                after += 2;
            else if (isType(after, Tok::Ident))
                after += 1;
            else if (isKw(k + 1, "select"))
                m_unnamedSubqueries.insert(close);
            return after;
        }
        if (!isType(k, Tok::Ident))
            return k;
        // With a schema in front, as in main.t, the last part is the table and the first is
        // dropped.
        QString name = m_t[k].text;
        if (isOp(k + 1, ".") && isType(k + 2, Tok::Ident)) {
            name = m_t[k + 2].text;
            k += 2;
        }
        if (isOp(k + 1, "(")) // a table-valued function
            return matching(k + 1) + 1;
        // Without an alias the table's name serves as its own. A following where or join is a
        // Keyword, so it cannot be mistaken for an alias.
        QString alias = name;
        int after = k + 1;
        if (isKw(after, "as") && isType(after + 1, Tok::Ident)) {
            alias = m_t[after + 1].text;
            after += 2;
        } else if (isType(after, Tok::Ident)) {
            alias = m_t[after].text;
            after += 1;
        }
        m_tables.append(name);
        if (topLevel)
            m_topLevelTables.append(name);
        // Both names lead to the table. For "[课程设置] k", the qualifiers k and 课程设置 each find the
        // same columns, in any case of letters.
        m_aliases.insert(lower(alias), name);
        m_aliases.insert(lower(name), name);
        return after;
    }

    // Goes through all tokens at every depth, so the tables of subqueries are known as well. Depth
    // 0 marks the outermost statement, whose tables are also listed separately for star columns
    // and wholeTable().
    void collectTables()
    {
        for (int k = 0; k < size(); ++k) {
            const bool from = isKw(k, "from");
            if (!from && !isKw(k, "join") && !isKw(k, "update") && !isKw(k, "into"))
                continue;
            const bool top = m_depth[k] == 0;
            int j = tableRef(k + 1, top);
            // Only from can be followed by a comma list. After into or update a comma belongs to
            // something else. Two tables separated by a comma count as a join, because the result
            // is then no longer the rows of one table.
            while (from && isOp(j, ",")) {
                if (top)
                    m_topLevelJoins = true;
                j = tableRef(j + 1, top);
            }
            if (isKw(k, "join") && top)
                m_topLevelJoins = true;
        }
    }

    // ---- column references

    std::optional<FieldKind> columnKind(const QString& qualifier, const QString& column) const
    {
        // The names for the row number are integers whatever the table. A qualified name is looked
        // up in its table, a bare one in the tables in the order the statement names them, the
        // first match winning. Select aliases come last, so a real column takes precedence over an
        // alias of the same name.
        const QString col = lower(column);
        if (col == QLatin1String("rowid") || col == QLatin1String("oid") || col == QLatin1String("_rowid_"))
            return FieldKind::Integer;
        if (!qualifier.isEmpty()) {
            const QString t = m_aliases.value(lower(qualifier));
            if (!t.isEmpty()) {
                const TableInfo& info = table(t);
                if (auto it = info.byName.constFind(col); it != info.byName.constEnd())
                    return it.value();
            }
        } else {
            for (const QString& t : m_tables) {
                const TableInfo& info = table(t);
                if (auto it = info.byName.constFind(col); it != info.byName.constEnd())
                    return it.value();
            }
        }
        // A name given in a select list (a subquery's column).
        if (auto it = m_selectAliases.constFind(col); it != m_selectAliases.constEnd())
            return it.value();
        return std::nullopt;
    }

    // The column reference starting at token i: [col], [t].[col], t.col.
    std::optional<Ref> columnRefAt(int i) const
    {
        // A name after a dot is refused so that the second half of t.col is not counted as another
        // column, and a name before a parenthesis is a function. For t.col the returned range is
        // three tokens long, and callers step on with its end.
        if (!isType(i, Tok::Ident) || isOp(i + 1, "(") || isOp(i - 1, "."))
            return std::nullopt;
        if (isOp(i + 1, ".")) {
            if (isType(i + 2, Tok::Ident) && !isOp(i + 3, "("))
                return Ref{i, i + 3, columnKind(m_t[i].text, m_t[i + 2].text)};
            return std::nullopt;
        }
        return Ref{i, i + 1, columnKind(QString(), m_t[i].text)};
    }

    // The kind of the expression [b, e) when it is a column, the min or max of
    // a column, or arithmetic and sums over money columns only.
    std::optional<FieldKind> exprKind(int b, int e) const
    {
        // Tries the simple forms first, since these keep any kind; the loop further down can
        // answer only money or nothing. A parameter or a string makes that loop give up, so "[学费]
        // - :x" has no kind.
        if (b >= e)
            return std::nullopt;
        if (auto r = columnRefAt(b); r && r->end == e)
            return r->kind;
        // The call must fill the whole range, so the matching parenthesis has to be the last
        // token. The smallest or largest date is still a date, while a count or a length is not.
        if (isFunctionCall(b) && matching(b + 1) == e - 1) {
            const QString f = lower(m_t[b].text);
            if (f == QLatin1String("min") || f == QLatin1String("max")) {
                if (auto r = columnRefAt(b + 2); r && r->end == e - 1)
                    return r->kind;
            }
        }
        static const QSet<QString> moneyFunctions = {QStringLiteral("sum"),      QStringLiteral("total"),
                                                     QStringLiteral("min"),      QStringLiteral("max"),
                                                     QStringLiteral("abs"),      QStringLiteral("avg"),
                                                     QStringLiteral("coalesce"), QStringLiteral("ifnull"),
                                                     QStringLiteral("round")};
        // Numbers and operators alone do not make an amount; at least one money column must be
        // present. So coalesce(sum([实收金额]), 0) is money, while 1 + 2 has no kind.
        bool money = false;
        for (int k = b; k < e; ++k) {
            if (isFunctionCall(k)) {
                // A function outside the list, count for instance, ends the search, because its
                // result need not be an amount even when its argument is.
                if (!moneyFunctions.contains(lower(m_t[k].text)))
                    return std::nullopt;
                continue;
            }
            if (isType(k, Tok::Ident)) {
                const auto r = columnRefAt(k);
                if (!r || r->kind != FieldKind::Money)
                    return std::nullopt;
                money = true;
                // Moves to the last token of the reference; the loop's own step then goes past it.
                // Otherwise the dot of t.col would be met as an unknown operator.
                k = r->end - 1;
                continue;
            }
            if (isType(k, Tok::Number))
                continue;
            if (isType(k, Tok::Op)) {
                const QString& o = m_t[k].text;
                if (o == QLatin1String("+") || o == QLatin1String("-") || o == QLatin1String("*")
                    || o == QLatin1String("/") || o == QLatin1String("(") || o == QLatin1String(")")
                    || o == QLatin1String(","))
                    continue;
            }
            return std::nullopt;
        }
        if (money)
            return FieldKind::Money;
        return std::nullopt;
    }

    // Where the operand ending at i begins / the operand starting at i ends.
    bool boundary(int k) const { return isOp(k, ",") || isType(k, Tok::Keyword) || isComparison(k) || isOp(k, ";"); }
    // Walks left from the operand's last token and returns its first. It stops at an outer
    // parenthesis or at a boundary outside nested parentheses; arithmetic and || do not stop it.
    // In "where [a] + [b] = :x" it goes back to [a]. If i itself is a boundary the result is i +
    // 1, an empty range that exprKind() and assign() ignore.
    int scanBack(int i) const
    {
        int depth = 0;
        int k = i;
        for (; k >= 0; --k) {
            if (isOp(k, ")")) {
                ++depth;
            } else if (isOp(k, "(")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && boundary(k)) {
                break;
            }
        }
        return k + 1;
    }
    // The mirror of scanBack(), returning the index after the operand's last token. Commas inside
    // a function call are passed over because the depth is above 0 there.
    int scanForward(int i) const
    {
        int depth = 0;
        int k = i;
        for (; k < size(); ++k) {
            if (isOp(k, "(")) {
                ++depth;
            } else if (isOp(k, ")")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && boundary(k)) {
                break;
            }
        }
        return k;
    }

    // ---- what the values beside a column become

    void note(const QString& param, FieldKind kind)
    {
        // Records the kind a parameter has to be bound as. The first kind stays in the map; a
        // different one later puts the name among the conflicts, and run() then leaves it out.
        if (param.isEmpty())
            return;
        // Long text and text are bound alike, so a parameter that meets one column of each must
        // not count as a conflict.
        if (kind == FieldKind::LongText)
            kind = FieldKind::Text;
        const auto it = m_params.constFind(param);
        if (it == m_params.constEnd())
            m_params.insert(param, kind);
        else if (it.value() != kind)
            m_conflicts.insert(param);
    }

    // Money::parse() goes first and the floating-point reading is used only for a text it does not
    // take. There the result is rounded to the nearest cent: 1e2 gives 100.0 and so 10000.
    static QString centsText(const QString& yuan, bool* ok)
    {
        if (const auto m = Money::parse(yuan)) {
            *ok = true;
            return QString::number(m->cents());
        }
        const double d = yuan.trimmed().toDouble(ok);
        if (!*ok || !std::isfinite(d))
            return {};
        return QString::number(std::llround(d * 100.0));
    }

    // The operand [b, e) meets a column (or expression) of the given kind.
    void assign(int b, int e, FieldKind kind)
    {
        if (b >= e)
            return;
        // Money is the one kind whose operand may be a longer expression; the other kinds look at
        // single tokens, apart from the date text below.
        if (kind == FieldKind::Money) {
            assignMoney(b, e);
            return;
        }
        // Joining with || yields text, which a server does not compare with a timestamp. The whole
        // operand is wrapped once, so ":d || ' 23:59:59'" becomes "cast(($1 || ' 23:59:59') as
        // timestamp)". The file compares texts and needs none of this.
        if (kind == FieldKind::DateTime && m_server && e - b > 1 && exprKind(b, e) != FieldKind::DateTime) {
            // A date made of text (d || ' 23:59:59') meets a date column.
            for (int k = b; k < e; ++k)
                if (isOp(k, "||")) {
                    m_prefix[b] += QStringLiteral("cast((");
                    m_suffix[e - 1] += QStringLiteral(") as timestamp)");
                    break;
                }
        }
        // In a longer operand a value need not have the column's kind, a length passed to a
        // function for example, so nothing inside it is touched.
        if (e - b != 1)
            return;
        if (isType(b, Tok::Param)) {
            note(m_t[b].text, kind);
        } else if (kind == FieldKind::Bool && m_server && isType(b, Tok::Number)) {
            // The file stores 0 and 1, and statements are written that way. With a server "[选中课程]
            // = 1" is sent as "= true", and any number other than 0 counts as true.
            m_rewrites.insert(b, m_t[b].text.toDouble() != 0 ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (kind == FieldKind::DateTime && isType(b, Tok::String)) {
            // The file compares dates as text, so a literal has to have the stored spelling to
            // sort and match properly. '2024/3/5' is replaced by the stored form of that day's
            // midnight. A text that is no date gives an empty result and stays as written.
            const QString c = canonicalDateTime(m_t[b].text);
            if (!c.isEmpty() && c != m_t[b].text)
                m_rewrites.insert(b, QLatin1Char('\'') + c + QLatin1Char('\''));
        }
    }

    // A money operand: its parameters are amounts (bound as cents) and a
    // quoted number is yuan, except a factor after * or / and the arguments
    // of a function. A bare number is left as written: it is cents already.
    void assignMoney(int b, int e)
    {
        // First checks the whole operand and collects the positions of its amounts, and changes
        // something only afterwards. An early return therefore leaves the operand entirely as
        // written instead of half converted.
        QList<bool> functionParen; // per open parenthesis: does it belong to a function?
        int inFunction = 0;
        QList<int> amounts;
        for (int k = b; k < e; ++k) {
            if (isOp(k, "(")) {
                const bool f = isFunctionCall(k - 1);
                // Plain parentheses are stored as well, so that each closing one takes back
                // exactly what its partner added. In "(:a + :b)" both parameters are amounts,
                // while in "round(:a, 2)" the argument is left alone.
                functionParen.append(f);
                inFunction += f ? 1 : 0;
                continue;
            }
            if (isOp(k, ")")) {
                if (!functionParen.isEmpty() && functionParen.takeLast())
                    --inFunction;
                continue;
            }
            if (isFunctionCall(k))
                continue;
            if (isType(k, Tok::Ident)) {
                const auto r = columnRefAt(k);
                // A column of another kind, a count of lessons for example, makes the unit of the
                // values around it uncertain, so the whole operand is given up.
                if (!r || r->kind != FieldKind::Money)
                    return;
                k = r->end - 1;
                continue;
            }
            if (isValue(k)) {
                // Only one factor of a product may be in cents. In ":a * :b" the first is taken as
                // an amount and the second is not; '100' * 2 becomes 10000 * 2, which is 200 yuan
                // in cents.
                if (!isType(k, Tok::Number) && !inFunction && !isOp(k - 1, "*") && !isOp(k - 1, "/"))
                    amounts.append(k);
                continue;
            }
            if (isOp(k, "+") || isOp(k, "-") || isOp(k, "*") || isOp(k, "/"))
                continue;
            return; // something else: leave the operand as written
        }
        for (int k : std::as_const(amounts)) {
            if (isType(k, Tok::Param)) {
                note(m_t[k].text, FieldKind::Money);
                continue;
            }
            bool ok = false;
            const QString cents = centsText(m_t[k].text, &ok);
            if (ok)
                m_rewrites.insert(k, cents);
        }
    }

    // Looks both ways, so ":x <= [学费]" works like "[学费] >= :x". It visits comparisons at every
    // depth, which includes join conditions and the set list of an update.
    void comparisons()
    {
        for (int j = 0; j < size(); ++j) {
            if (!isComparison(j))
                continue;
            const int ls = scanBack(j - 1);
            const int re = scanForward(j + 1);
            const auto left = exprKind(ls, j);
            const auto right = exprKind(j + 1, re);
            if (left)
                assign(j + 1, re, *left);
            if (right)
                assign(ls, j, *right);
        }
    }

    // The kind of the operand that ends just before the keyword at k (not skipped).
    std::optional<FieldKind> operandBefore(int k) const
    {
        // Steps over the not of "not in" and "not between", since scanBack() would stop at that
        // keyword at once and find no operand.
        int c = k - 1;
        if (isKw(c, "not"))
            --c;
        if (c < 0)
            return std::nullopt;
        return exprKind(scanBack(c), c + 1);
    }

    void betweens()
    {
        for (int j = 0; j < size(); ++j) {
            if (!isKw(j, "between"))
                continue;
            const auto kind = operandBefore(j);
            // The and that belongs to between is the first one at the same depth. For "[交费日期]
            // between :a and :b and [操作员] = :c" the parameters a and b become dates, and the
            // second and ends the upper limit, because it is a keyword.
            int andAt = j + 1;
            while (andAt < size() && !(isKw(andAt, "and") && m_depth[andAt] == m_depth[j]))
                ++andAt;
            if (!kind || andAt >= size())
                continue;
            assign(j + 1, andAt, *kind);
            assign(andAt + 1, scanForward(andAt + 1), *kind);
        }
    }

    // Splits the contents of a parenthesis at its own commas and leaves nested ones alone: (a,
    // f(b, c)) gives two ranges. An empty pair gives one empty range, which assign() ignores. If
    // the parenthesis is not closed, the last item runs to the end of the tokens.
    QList<QPair<int, int>> listItems(int open) const
    {
        QList<QPair<int, int>> items;
        const int close = matching(open);
        int b = open + 1;
        for (int k = open + 1; k <= close && k <= size(); ++k) {
            if (k == close || (isOp(k, ",") && m_depth[k] == m_depth[open] + 1)) {
                items.append({b, k});
                b = k + 1;
            }
        }
        return items;
    }

    void inLists()
    {
        for (int j = 0; j < size(); ++j) {
            // A list made by a subquery has no values to pair here. The comparisons inside it are
            // handled by the other passes, which visit every token.
            if (!isKw(j, "in") || !isOp(j + 1, "(") || isKw(j + 2, "select"))
                continue;
            const auto kind = operandBefore(j);
            if (!kind)
                continue;
            for (const auto& item : listItems(j + 1))
                assign(item.first, item.second, *kind);
        }
    }

    void insertValues()
    {
        // Searches for into instead of expecting it second, because "insert or replace into" has
        // words in between.
        int into = -1;
        if (isKw(0, "insert") || isKw(0, "replace"))
            for (int k = 1; k < size() && into < 0; ++k)
                if (isKw(k, "into"))
                    into = k;
        if (into < 0 || !isType(into + 1, Tok::Ident))
            return;
        int k = into + 1;
        QString name = m_t[k].text;
        if (isOp(k + 1, ".") && isType(k + 2, Tok::Ident)) {
            name = m_t[k + 2].text;
            k += 2;
        }
        ++k;
        if (isKw(k, "as") && isType(k + 1, Tok::Ident))
            k += 2;
        const TableInfo& info = table(name);
        // One entry for each value position. What counts is that the positions stay in step with
        // the values, so a column unknown to the table gets an empty entry and is not skipped.
        QList<std::optional<FieldKind>> kinds;
        if (isOp(k, "(") && !isKw(k + 1, "select")) {
            const int close = matching(k);
            for (int c = k + 1; c < close; ++c)
                if (isType(c, Tok::Ident)) {
                    const auto it = info.byName.constFind(lower(m_t[c].text));
                    kinds.append(it == info.byName.constEnd() ? std::nullopt : std::optional<FieldKind>(it.value()));
                }
            k = close + 1;
        } else {
            for (const TableColumn& c : info.ordered)
                kinds.append(c.kind);
        }
        // Pairs a value with the column at its position. Values beyond the known columns, or
        // beside a column without a kind, are left as they are.
        auto give = [&](int i, int b, int e) {
            if (i < kinds.size() && kinds[i])
                assign(b, e, *kinds[i]);
        };
        // Handles several rows, each in its own parentheses, with the same kinds. In create()'s
        // insert of (1, 3, 1, 6, 0) the first value meets 启动提醒, a boolean, and the second 生日提醒, an
        // integer.
        if (isKw(k, "values")) {
            int g = k + 1;
            while (isOp(g, "(")) {
                const auto items = listItems(g);
                for (int i = 0; i < items.size(); ++i)
                    give(i, items[i].first, items[i].second);
                g = matching(g) + 1;
                if (!isOp(g, ","))
                    break;
                ++g;
            }
        } else if (isKw(k, "select")) {
            // With "insert ... select" the select items take the place of the values, so a
            // parameter in the select list is bound as the target column needs it.
            const auto items = selectItems(k);
            for (int i = 0; i < items.size(); ++i)
                give(i, items[i].begin, items[i].end);
        }
    }

    // ---- select lists

    QList<Item> selectItems(int s) const
    {
        // Expects the select keyword at s and returns its items without their aliases. The depth
        // of that keyword separates this list from those of nested selects and from commas inside
        // function calls.
        QList<Item> items;
        const int d = m_depth[s];
        int b = s + 1;
        if (isKw(b, "distinct") || isKw(b, "all"))
            ++b;
        static const char* const stops[] = {"from",  "where",  "group",     "order", "limit",
                                            "union", "except", "intersect", "having"};
        // The list ends at a keyword of the same depth that starts another clause, at the
        // parenthesis that closes a subquery, or at the end of the tokens. Keywords inside an
        // item, such as case or as, do not end it.
        auto stopsHere = [&](int k) {
            if (k >= size() || m_depth[k] < d || (isOp(k, ")") && m_depth[k] == d - 1))
                return true;
            if (m_depth[k] != d)
                return false;
            for (const char* w : stops)
                if (isKw(k, w))
                    return true;
            return false;
        };
        for (int k = b;; ++k) {
            const bool stop = stopsHere(k);
            if (stop || (isOp(k, ",") && m_depth[k] == d)) {
                if (k > b) {
                    Item item{b, k, {}};
                    // With as, the alias and the keyword are cut off, so that exprKind() sees the
                    // bare expression; it would find no kind if the alias were still there.
                    if (k - b >= 3 && isKw(k - 2, "as") && isType(k - 1, Tok::Ident)) {
                        item.alias = m_t[k - 1].text;
                        // Without as, a name is an alias only when it follows a complete
                        // expression: in "sum([学费]) 合计" it follows a parenthesis. The test for the
                        // dot keeps the column of t.col from being taken for one.
                        item.end = k - 2;
                    } else if (k - b >= 2 && isType(k - 1, Tok::Ident) && !isOp(k - 2, ".")
                               && (isType(k - 2, Tok::Ident) || isValue(k - 2) || isOp(k - 2, ")"))) {
                        item.alias = m_t[k - 1].text;
                        item.end = k - 1;
                    }
                    items.append(item);
                }
                b = k + 1;
                if (stop)
                    break;
            }
        }
        return items;
    }

    // Lets an outer query recognise the columns of a subquery. Expressions without a kind are not
    // entered, and if an alias is used twice the later one replaces the earlier.
    void collectSelectAliases()
    {
        for (int s = 0; s < size(); ++s) {
            if (!isKw(s, "select"))
                continue;
            for (const Item& item : selectItems(s))
                if (!item.alias.isEmpty())
                    if (const auto k = exprKind(item.begin, item.end))
                        m_selectAliases.insert(lower(item.alias), *k);
        }
    }

    QList<std::optional<FieldKind>> resultColumns() const
    {
        // Entries go by result column position, so a star has to add as many as it stands for.
        // With three columns in a, "select a.*, b.[学费]" gives three empty entries and then Money.
        QList<std::optional<FieldKind>> out;
        for (const Item& item : selectItems(0)) {
            const bool star = item.end - item.begin == 1 && isOp(item.begin, "*");
            const bool qualifiedStar = item.end - item.begin == 3 && isOp(item.begin + 1, ".")
                                       && isOp(item.begin + 2, "*");
            if (star || qualifiedStar) {
                // Plain columns carry their declared type; only the count matters here.
                if (m_topLevelSubquery)
                    break;
                QStringList tables = m_topLevelTables;
                if (qualifiedStar)
                    tables = {m_aliases.value(lower(m_t[item.begin].text))};
                for (const QString& t : std::as_const(tables))
                    for (qsizetype i = 0; i < table(t).ordered.size(); ++i)
                        out.append(std::nullopt);
                continue;
            }
            out.append(exprKind(item.begin, item.end));
        }
        return out;
    }

    // True only for a select whose rows are those of one table: no second table at any depth, no
    // subquery in from, no join, and no narrowing keyword at depth 0. An order by is allowed
    // because it drops no rows.
    bool wholeTable() const
    {
        if (m_topLevelTables.size() != 1 || m_tables.size() != 1 || m_subquery || m_topLevelJoins)
            return false;
        static const char* const narrowing[] = {"where", "group",  "having",    "limit",    "join",
                                                "union", "except", "intersect", "distinct", "offset"};
        for (int k = 0; k < size(); ++k) {
            if (m_depth[k] != 0)
                continue;
            for (const char* w : narrowing)
                if (isKw(k, w))
                    return false;
        }
        return true;
    }

    // Used for the file only, where literals are replaced and nothing is inserted around tokens. A
    // statement without replacements comes back exactly as it was given.
    QString rewritten() const
    {
        if (m_rewrites.isEmpty())
            return m_sql;
        QString out = m_sql;
        QList<int> at = m_rewrites.keys();
        // Works from the end to the beginning. '12.50' is seven characters and 1250 is four, so
        // going forward would shift every later position by three.
        std::sort(at.begin(), at.end(), std::greater<int>());
        for (int k : std::as_const(at))
            out.replace(m_t[k].start, m_t[k].end - m_t[k].start, m_rewrites.value(k));
        return out;
    }

    // ---- the server's dialect

    QString keyOf(const QString& name) const
    {
        // Gives the name of the column marked as key, or an empty string for a table without one
        // or an unknown table. Callers take the empty answer to mean that rows go by kelv_rowid or
        // that no key can be returned.
        for (const TableColumn& c : table(name).ordered)
            if (c.key)
                return c.name;
        return {};
    }

    // Where a date column (or the min or max of one) stands where the
    // statement treats it as text, it is read as the text the file holds.
    void datesAsText()
    {
        // A server does not apply these to a timestamp, whereas the file's dates are texts
        // already. Only the surroundings decide: a date compared with another date is left a
        // timestamp.
        static const QSet<QString> textFunctions = {QStringLiteral("substr"),  QStringLiteral("length"),
                                                    QStringLiteral("replace"), QStringLiteral("trim"),
                                                    QStringLiteral("ltrim"),   QStringLiteral("rtrim"),
                                                    QStringLiteral("upper"),   QStringLiteral("lower")};
        for (int b = 0; b < size(); ++b) {
            int e = -1;
            // The min or max is taken as a whole, so that the largest timestamp is found first and
            // then turned into text.
            if (isFunctionCall(b) && isOp(b + 1, "(")) {
                const QString f = lower(m_t[b].text);
                if (f == QLatin1String("min") || f == QLatin1String("max")) {
                    const int close = matching(b + 1);
                    if (exprKind(b, close + 1) == FieldKind::DateTime)
                        e = close + 1;
                }
            } else if (const auto r = columnRefAt(b); r && r->kind == FieldKind::DateTime) {
                e = r->end;
            }
            if (e < 0)
                continue;
            const bool inTextFunction = isOp(b - 1, "(") && isFunctionCall(b - 2)
                                        && textFunctions.contains(lower(m_t[b - 2].text));
            // Tests the neighbours on both sides of the reference. A date as the result of a case
            // branch is included, because the other branches may give text and all have to be of
            // one type.
            const bool text = inTextFunction || isOp(b - 1, "||") || isOp(e, "||") || isKw(e, "like") || isKw(e, "glob")
                              || (isKw(e, "not") && (isKw(e + 1, "like") || isKw(e + 1, "glob")))
                              || ((isKw(b - 1, "then") || isKw(b - 1, "else")) && !isComparison(e));
            if (text) {
                m_prefix[b] += QStringLiteral("to_char(");
                // The closing part goes in front of what is already there, so that to_char ends
                // before an enclosing cast does. The result of substr([交费日期], 1, 7) is
                // substr(to_char("交费日期", 'YYYY-MM-DD HH24:MI:SS'), 1, 7).
                m_suffix[e - 1] = QStringLiteral(", 'YYYY-MM-DD HH24:MI:SS')") + m_suffix.value(e - 1);
            }
            // Continues after the whole reference. Without this the column inside a wrapped
            // max(...) could be considered a second time.
            b = e - 1;
        }
    }

    // Doubling a quote character inside the name keeps it from ending the identifier early.
    static QString quoted(const QString& name)
    {
        QString n = name;
        n.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + n + QLatin1Char('"');
    }

    // A glob pattern as a regular expression: * ? [...] and the rest literal.
    static QString globToRegex(const QString& glob)
    {
        // A glob has to match the whole text and a regular expression may match anywhere, hence
        // the ^ here and the $ at the end. 'A?[0-9]*' becomes ^A.[0-9].*$.
        QString re = QStringLiteral("^");
        for (int i = 0; i < glob.size(); ++i) {
            const QChar c = glob[i];
            if (c == QLatin1Char('*')) {
                re += QLatin1String(".*");
            } else if (c == QLatin1Char('?')) {
                re += QLatin1Char('.');
            } else if (c == QLatin1Char('[')) {
                // The search starts two characters on, so a ] directly after the [ counts as a
                // member of the set. A bracket that is not closed is an ordinary character and
                // gets escaped.
                const int close = int(glob.indexOf(QLatin1Char(']'), i + 2));
                if (close < 0) {
                    re += QLatin1String("\\[");
                    continue;
                }
                // A set, negated by ^ in both.
                re += QLatin1Char('[') + glob.mid(i + 1, close - i - 1) + QLatin1Char(']');
                i = close;
            } else if (QStringLiteral("\\.^$+(){}|").contains(c)) {
                // These characters mean themselves in a glob but are operators in a regular
                // expression.
                re += QLatin1Char('\\') + c;
            } else {
                re += c;
            }
        }
        re += QLatin1Char('$');
        // The caller puts the result between single quotes, so quotes inside it must be doubled
        // again; tokenize() had reduced them to one.
        re.replace(QLatin1Char('\''), QLatin1String("''"));
        return re;
    }

    // The table rowid stands for at token i (t.rowid or rowid alone).
    QString rowidTable(int i) const
    {
        // A qualifier settles the table. For a bare name, a table with a key is preferred among
        // the outermost ones; if none has a key, the first table named is returned, and the caller
        // then falls back to kelv_rowid.
        if (isOp(i - 1, ".") && isType(i - 2, Tok::Ident))
            return m_aliases.value(lower(m_t[i - 2].text));
        for (const QString& t : m_topLevelTables.isEmpty() ? m_tables : m_topLevelTables)
            if (!keyOf(t).isEmpty())
                return t;
        return m_tables.value(0);
    }

    // Copies the statement token by token: the original text in between, then prefix, replacement
    // or translated token, and suffix. Some rules enter changes for tokens further on, so the loop
    // has to run forward. As it also adds to m_suffix, a second call would insert that text twice.
    QString serverText(Result& r)
    {
        // The file's tuning has no counterpart: it reads nothing there.
        if (isKw(0, "pragma"))
            return QStringLiteral("select null where false");
        // Called before the loop because it may place "overriding system value" in m_prefix, which
        // the loop then writes out.
        const QString insertKey = insertKeyOf(r);
        QHash<QString, int> numbers;
        QString out;
        out.reserve(m_sql.size() + 32);
        int at = 0;
        for (int k = 0; k < size(); ++k) {
            const Tok& t = m_t[k];
            out += QStringView(m_sql).mid(at, t.start - at);
            at = t.end;
            out += m_prefix.value(k);
            const QString original = m_sql.mid(t.start, t.end - t.start);
            QString text = m_rewrites.value(k, original);
            // A token that already has a replacement is final. The dialect rules below apply to
            // original tokens only.
            if (!m_rewrites.contains(k)) {
                const QChar first = original.isEmpty() ? QChar() : original[0];
                if (t.type == Tok::Param) {
                    // A named parameter keeps its number when it is repeated: ":a, :b, :a" becomes
                    // "$1, $2, $1" with the positions a and b. Question marks share the empty
                    // name, so the second condition forces a new number for each.
                    int& n = numbers[t.text];
                    if (n == 0 || t.text.isEmpty()) {
                        r.positional.append(t.text);
                        n = int(r.positional.size());
                    }
                    text = QLatin1Char('$') + QString::number(n);
                } else if (t.type == Tok::Ident && (first == QLatin1Char('[') || first == QLatin1Char('`'))) {
                    text = quoted(t.text);
                } else if (t.type == Tok::Ident && !isOp(k + 1, "(")
                           && (lower(t.text) == QLatin1String("rowid") || lower(t.text) == QLatin1String("_rowid_"))
                           && first != QLatin1Char('"')) {
                    // On a server the row number is an ordinary column, namely the table's
                    // identity or the kelv_rowid that Schema::createText() adds to tables without
                    // one.
                    const QString key = keyOf(rowidTable(k));
                    text = key.isEmpty() ? QStringLiteral("kelv_rowid") : quoted(key);
                } else if (t.type == Tok::Ident && isOp(k + 1, "(") && lower(t.text) == QLatin1String("ifnull")) {
                    text = QStringLiteral("coalesce");
                } else if (t.type == Tok::Ident && isOp(k + 1, "(") && lower(t.text) == QLatin1String("group_concat")
                           && listItems(k + 1).size() == 1) {
                    // The file joins with commas.
                    text = QStringLiteral("string_agg");
                    // The text goes after the last token of the argument, just before the closing
                    // parenthesis, so group_concat([课程名称]) becomes string_agg("课程名称"::text, ',').
                    // The server function needs the separator spelled out and a text argument.
                    m_suffix[matching(k + 1) - 1] += QStringLiteral("::text, ','");
                } else if (t.type == Tok::Ident && isOp(k + 1, "(") && lower(t.text) == QLatin1String("group_concat")
                           && listItems(k + 1).size() == 2) {
                    // group_concat(x, separator)
                    text = QStringLiteral("string_agg");
                    m_suffix[listItems(k + 1)[0].second - 1] += QStringLiteral("::text");
                } else if (t.type == Tok::Ident && isOp(k + 1, "(") && lower(t.text) == QLatin1String("substr")) {
                    // substr(x, -n): the last n characters.
                    const auto items = listItems(k + 1);
                    // The server's substr does not count a negative start from the end, so
                    // substr(x, -4) is written right(x, 4). The minus is a token of its own and is
                    // replaced with nothing when the loop gets to it.
                    if (items.size() == 2 && items[1].second - items[1].first == 2 && isOp(items[1].first, "-")
                        && isType(items[1].first + 1, Tok::Number)) {
                        text = QStringLiteral("right");
                        m_rewrites.insert(items[1].first, QString());
                    }
                } else if (t.type == Tok::Keyword && t.text == QLatin1String("like")) {
                    // In a file, like ignores the case of ASCII letters; the server's own like
                    // does not, while ilike does.
                    text = QStringLiteral("ilike");
                } else if (t.type == Tok::Keyword && t.text == QLatin1String("glob") && isType(k + 1, Tok::String)) {
                    // The not has been written out by the time glob is reached, so it is taken
                    // back, its space included, and becomes part of the operator. "[学员编号] not glob
                    // '0*'" ends as "\"学员编号\" !~ '^0.*$'".
                    const bool negated = out.endsWith(QLatin1String("not ")) || out.endsWith(QLatin1String("NOT "));
                    if (negated)
                        out.chop(4);
                    text = negated ? QStringLiteral("!~") : QStringLiteral("~");
                    // Sets the replacement for the next token, which is the pattern. Only a
                    // literal pattern can be translated here, so glob with a parameter does not
                    // enter this branch.
                    m_rewrites.insert(k + 1, QLatin1Char('\'') + globToRegex(m_t[k + 1].text) + QLatin1Char('\''));
                } else if (t.type == Tok::Op && t.text == QLatin1String("==")) {
                    text = QStringLiteral("=");
                }
            }
            out += text;
            out += m_suffix.value(k);
            // A subquery in from needs a name on the server.
            if (isOp(k, ")") && m_unnamedSubqueries.contains(k))
                out += QStringLiteral(" as kelv_q%1").arg(k);
        }
        out += QStringView(m_sql).mid(at);
        if (!insertKey.isEmpty()) {
            // The returning clause has to be part of the insert, so a closing semicolon and spaces
            // are removed before it is added.
            while (out.endsWith(QLatin1Char(';')) || out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            out += QStringLiteral(" returning ") + quoted(insertKey);
            // Tells the caller that the insert now yields a row with the new key.
            r.returnsKey = true;
        }
        return out;
    }

    // An insert into a table with a key: the key it made is returned. One
    // that gives the key itself (a copy keeping every row's key) overrides
    // the identity, and the identity then goes on after the largest key.
    QString insertKeyOf(Result& r)
    {
        // Returns the key column whose value the insert should hand back, or an empty string when
        // there is none. It also marks r and m_prefix when the statement supplies the key itself.
        if (!isKw(0, "insert"))
            return {};
        int into = 1;
        while (into < size() && !isKw(into, "into"))
            ++into;
        if (!isType(into + 1, Tok::Ident))
            return {};
        const QString name = m_t[into + 1].text;
        const QString key = keyOf(name);
        if (key.isEmpty())
            return {};
        // Index of the token after the table name, and after the column list once that has been
        // read. It must end on values or select for the override to be put in the right place.
        int rows = into + 2;
        bool givesKey = false;
        if (isOp(rows, "(") && !isKw(rows + 1, "select")) {
            const int close = matching(rows);
            for (int c = rows + 1; c < close; ++c)
                givesKey = givesKey || (isType(c, Tok::Ident) && lower(m_t[c].text) == lower(key));
            rows = close + 1;
        } else {
            // Every column in order: the key when it is the table's first.
            const auto& cols = table(name).ordered;
            givesKey = !cols.isEmpty() && cols.first().key;
        }
        if (givesKey && (isKw(rows, "values") || isKw(rows, "select"))) {
            // An identity "generated always" refuses a given value without this clause. "insert
            // into [课程设置] ([编号]) values (:id)" becomes "insert into \"课程设置\" (\"编号\") overriding
            // system value values ($1) returning \"编号\"".
            m_prefix[rows] += QStringLiteral("overriding system value ");
            r.identity = {name, key};
        }
        return key;
    }

    const QString m_sql;
    // Not changed after construction, since the maps below refer to tokens by index. Edits are
    // recorded beside the list, not made in it.
    const QList<Tok> m_t;
    QList<int> m_depth;
    // A reference, not a copy, so the function passed in must outlive the object. In analyse()
    // both live until run() has returned.
    const ColumnsOf& m_columnsOf;
    const bool m_server;
    // Used by serverText() only; rewritten() ignores them, so passes may fill them for a server
    // alone.
    QHash<int, QString> m_prefix, m_suffix; // text before / after a token
    QSet<int> m_unnamedSubqueries;          // closing parentheses of subqueries in from without a name
    // Mutable because the const lookup methods fill it on demand.
    mutable QHash<QString, TableInfo> m_tableCache;

    QStringList m_tables;              // every table the statement names
    QStringList m_topLevelTables;      // those of the outermost from
    QHash<QString, QString> m_aliases; // lower-case alias or name -> table
    // Set for a subquery in from or join at any depth, while the next one is set only for the
    // outermost level. A subquery in a where clause sets neither.
    bool m_subquery = false;
    bool m_topLevelSubquery = false;
    bool m_topLevelJoins = false;
    QHash<QString, FieldKind> m_selectAliases;

    // Holds the first kind seen for each parameter, including those in m_conflicts; the two have
    // to be read together, as run() does.
    QHash<QString, FieldKind> m_params;
    QSet<QString> m_conflicts;
    QHash<int, QString> m_rewrites; // token index -> replacement text
};

} // namespace

// The analysis keeps nothing between calls. Each call builds its own Analyser, so what columnsOf
// answers is remembered for one statement only.
Result analyse(const QString& sql, const ColumnsOf& columnsOf, Dialect dialect)
{
    return Analyser(sql, columnsOf, dialect == Dialect::Server).run();
}

QString canonicalDateTime(const QString& text)
{
    // Accepts one or two digits for month, day and time parts, - or / between the date parts, and
    // a blank or T before the time. The anchors make the whole text count, so a date inside a
    // longer sentence is not recognised.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Groups that did not take part are empty and convert to 0, so a date without a time means
    // midnight and 8:30 means 8:30:00.
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits only; the calendar is checked here. 2024-02-30 matches the pattern
    // but is no valid date, and the empty result tells assign() to leave the text as it is.
    if (!d.isValid() || !t.isValid())
        return {};
    return Values::toStoredDateTime(QDateTime(d, t));
}

} // namespace SqlAnalysis
