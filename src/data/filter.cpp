/*
 * Turns a typed filter condition into an immutable tree that can test rows in memory or be written
 * as an SQL condition. Text is cut into tokens, a recursive-descent parser checks them against the
 * column list and converts each literal to its column's kind, and malformed input throws
 * FilterError. The tree is then read by evaluate() for matching and by render() for SQL. These two
 * must give the same answer for the same row, so a change to Null handling, case folding, ordering
 * or displayed text in one needs its twin in the other. A condition made solely of "contains"
 * tests on text columns also gets a flat term list, which the row-array matches() uses instead of
 * walking the tree.
 */
#include "filter.h"

#include <QDate>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <bitset>
#include <vector>

namespace filter {

namespace {

// Being noreturn, it lets callers go on as if the check had passed, and lets cases in term() end
// without a break or a return.
[[noreturn]] void fail(const QString& what)
{
    throw FilterError((QStringLiteral("过滤条件有误：") + what).toStdString());
}

// A new operator needs a case in both sqlOp() and holds(), or the SQL and the in-memory result
// part ways.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

const char* sqlOp(Op op)
{
    switch (op) {
    case Op::Eq: return "=";
    case Op::Ne: return "<>";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
    }
    return "=";
}

// cmp is the sign of "row value against literal", in that order. For 5 <= 7 the caller passes -1,
// and Le accepts it; swapping the sides would turn Lt into Gt.
bool holds(Op op, int cmp)
{
    switch (op) {
    case Op::Eq: return cmp == 0;
    case Op::Ne: return cmp != 0;
    case Op::Lt: return cmp < 0;
    case Op::Gt: return cmp > 0;
    case Op::Le: return cmp <= 0;
    case Op::Ge: return cmp >= 0;
    }
    return false;
}

// SQLite orders TEXT by its UTF-8 bytes, i.e. by code point. UTF-16 order
// differs only where a surrogate meets a unit in U+E000..U+FFFF; moving the
// surrogates above that block at the first difference restores code point order.
int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates D800..DFFF move to F800..FFFF and E000..FFFF moves down to D800..F7FF, so the
        // two blocks trade places without overlapping. U+FF5E becomes F75E and the lead surrogate
        // D83D becomes F83D, so the character beyond the BMP sorts last, as it does in UTF-8.
        auto fix = [](char16_t u) -> int {
            if (u < 0xD800)
                return u;
            return u < 0xE000 ? u + 0x2000 : u - 0x800;
        };
        return fix(x) < fix(y) ? -1 : 1;
    }
    // With no difference in the common part the shorter text comes first, as in a byte comparison:
    // "ab" before "abc".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Case folding for ASCII letters only, as SQLite's LIKE does.
inline char16_t fold(char16_t u) { return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u; }

// Patterns are folded once here, when they are built, so that matching a row has to fold only the
// row's own text.
QString foldAscii(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        c = QChar(fold(c.unicode()));
    return out;
}

// The second argument must already be folded. An upper-case ASCII letter left in it could never
// match, because the first side is folded to lower case before comparing.
bool equalsFolded(QStringView s, QStringView foldedPattern)
{
    // Folding replaces one unit by one unit, so texts of different length can't be equal and the
    // loop may index both sides alike.
    if (s.size() != foldedPattern.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (fold(s[i].unicode()) != foldedPattern[i].unicode())
            return false;
    return true;
}

// A like pattern in which '*' stands for any run of characters and every other
// character for itself.
class Pattern {
public:
    // "ab*C**d*" splits into "ab", "C", "", "d", "": the head is "ab", the middle pieces are "c"
    // and "d", and the tail is empty. Empty middle pieces from doubled stars are dropped since
    // they demand nothing.
    explicit Pattern(const QString& pattern)
    {
        const QStringList parts = pattern.split(QLatin1Char('*'));
        // split() returns at least one part even for an empty pattern, so first() is valid; a
        // pattern without a star stays whole in the head.
        m_star = parts.size() > 1;
        m_head = foldAscii(parts.first());
        if (m_star) {
            m_tail = foldAscii(parts.last());
            for (qsizetype i = 1; i + 1 < parts.size(); ++i)
                if (!parts[i].isEmpty()) {
                    m_middle.push_back(foldAscii(parts[i]));
                    // Pushed together with the piece, so that index k means the same piece in
                    // m_middle and m_plain.
                    m_plain.push_back(!hasAsciiLetter(parts[i]));
                }
        }
    }

    // The head and tail are pinned to the two ends first, then the middle pieces are sought from
    // left to right in what lies between.
    bool matches(QStringView s) const
    {
        if (!m_star)
            return equalsFolded(s, m_head);
        // Keeps head and tail from sharing characters: "ab*ba" must not match "aba", which has 3
        // characters where 4 are needed. It also keeps first() and last() below within the text.
        if (s.size() < m_head.size() + m_tail.size())
            return false;
        if (!equalsFolded(s.first(m_head.size()), m_head) || !equalsFolded(s.last(m_tail.size()), m_tail))
            return false;
        // Taking each middle piece at its leftmost place leaves the most room
        // for the ones after it.
        qsizetype pos = m_head.size();
        // Middle pieces must end before the tail begins, otherwise characters already used by the
        // tail would be counted twice.
        const qsizetype limit = s.size() - m_tail.size();
        for (size_t k = 0; k < m_middle.size(); ++k) {
            const QString& piece = m_middle[k];
            const qsizetype len = piece.size();
            qsizetype at = pos;
            if (m_plain[k]) {
                // No letter to fold: folding changes nothing on either side.
                at = s.first(limit).indexOf(piece, pos);
                if (at < 0)
                    return false;
            } else {
                // A piece with letters is tried at each position, folding as it goes, until it
                // fits or no longer has room before the limit.
                while (at + len <= limit && !equalsFolded(s.sliced(at, len), piece))
                    ++at;
                // The loop stops either on a match or for lack of room; this tells the two apart.
                if (at + len > limit)
                    return false;
            }
            // The next piece starts after this one, so "*aa*aa*" needs four letters and refuses
            // "aaa".
            pos = at + len;
        }
        return true;
    }

private:
    // Only ASCII letters count, because fold() leaves every other character alone. A Chinese piece
    // is therefore plain and can use the exact search.
    static bool hasAsciiLetter(const QString& t)
    {
        for (const QChar c : t)
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
                return true;
        return false;
    }

public:
    // The piece of a pattern that is "*piece*" and nothing more (folded,
    // and whether it has no letter to fold), else null.
    const QString* containsOnly(bool& plain) const
    {
        // "*" and "**" have no middle piece and "*a*b*" has two, so all three give null. The
        // pointer returned leads into this pattern and lasts no longer than it; plain is set only
        // when a piece is returned.
        if (!m_star || !m_head.isEmpty() || !m_tail.isEmpty() || m_middle.size() != 1)
            return nullptr;
        plain = m_plain.front();
        return &m_middle.front();
    }
    // Whether s holds the (folded) piece, letters in either case.
    static bool holds(QStringView s, const QString& piece, bool plain)
    {
        if (plain)
            return s.contains(piece);
        const qsizetype len = piece.size();
        // A piece longer than the text never enters the loop, so the answer is false.
        for (qsizetype at = 0; at + len <= s.size(); ++at)
            if (equalsFolded(s.sliced(at, len), piece))
                return true;
        return false;
    }

private:
    bool m_star = false;
    QString m_head; // the whole pattern when there is no star
    QString m_tail;
    std::vector<QString> m_middle; // non-empty pieces between stars
    std::vector<bool> m_plain;     // piece has no ASCII letter
};

// Only '*' is a wildcard for the user, so LIKE's own wildcards are escaped: 50%* becomes 50\%%,
// where the last sign is the wildcard. The backslash is escaped too, as render() names it in the
// ESCAPE clause.
QString likeToSql(const QString& pattern)
{
    QString out;
    out.reserve(pattern.size() + 4);
    for (QChar c : pattern) {
        if (c == QLatin1Char('*')) {
            out += QLatin1Char('%');
            continue;
        }
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// A moment as whole seconds of wall-clock time, the resolution of the stored
// text, so that ordering it matches ordering the stored texts.
qint64 momentKey(const QDateTime& dt)
{
    // The date and time are taken as they stand, with no zone conversion. Milliseconds are cut
    // off, so 10:00:00.900 and 10:00:00 give the same key and compare as equal.
    return dt.date().toJulianDay() * 86400 + dt.time().msecsSinceStartOfDay() / 1000;
}

// The text a grid shows for a date/time, built from the key.
QString momentDisplay(qint64 key)
{
    const QString day = QDate::fromJulianDay(key / 86400).toString(QStringLiteral("yyyy-MM-dd"));
    // The remainder is the second of the day: 3661 is shown as 01:01:01. Midnight shows the date
    // alone, a rule that displayExpr() repeats in SQL.
    const int secs = int(key % 86400);
    if (secs == 0)
        return day;
    return day + QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(secs * 1000).toString(QStringLiteral("hh:mm:ss"));
}

// A like on a yes/no column is matched against these two texts, and displayExpr() writes them
// between single quotes into the SQL, so they must not contain a quote.
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

QString kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text: return QStringLiteral("文本");
    case FieldKind::LongText: return QStringLiteral("长文本");
    case FieldKind::Integer: return QStringLiteral("整数");
    case FieldKind::Money: return QStringLiteral("金额");
    case FieldKind::DateTime: return QStringLiteral("日期时间");
    case FieldKind::Bool: return QStringLiteral("是/否");
    }
    return {};
}

// Completes the message comparison() throws when a literal doesn't fit its column, so it should
// change along with what convertLiteral() accepts.
QString expectedLiteral(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
    case FieldKind::LongText: return QStringLiteral("单引号中的文本");
    case FieldKind::Integer: return QStringLiteral("整数");
    case FieldKind::Money: return QStringLiteral("最多两位小数的数");
    case FieldKind::DateTime: return QStringLiteral("'yyyy-mm-dd' 或 'yyyy-mm-dd hh:nn:ss'");
    case FieldKind::Bool: return QStringLiteral("true 或 false");
    }
    return {};
}

bool isText(FieldKind kind) { return kind == FieldKind::Text || kind == FieldKind::LongText; }

// A few bits of a text's length and last four units (the digits of a number
// that differ most), for a quick "not in the list".
constexpr size_t kTailBits = 16384;
// Equal texts give equal keys, so a clear bit proves absence, while a set bit proves nothing and
// needs the real lookup. For "7" the key is 1 * 31 + 55 = 86; an empty text gives 0.
size_t tailKey(QStringView s)
{
    const qsizetype n = s.size();
    size_t h = size_t(n);
    for (qsizetype k = n - 1; k >= 0 && k >= n - 4; --k)
        h = h * 31 + s[k].unicode();
    // The mask works as a remainder because kTailBits is a power of two, and it keeps the key
    // inside the bitset.
    return h & (kTailBits - 1);
}

} // namespace

namespace detail {

// One struct serves all node types, and type decides which fields mean anything. The parser fills
// a node and hands it on as const, so evaluation and SQL writing never change it.
struct Node {
    enum class Type { And, Or, Not, Compare, Like, In };
    Type type = Type::And;
    std::vector<std::unique_ptr<const Node>> kids; // And, Or, Not

    // Compare and Like
    int column = -1;
    FieldKind kind = FieldKind::Text;
    QString columnName; // as the column list spells it
    Op op = Op::Eq;
    QString text;       // text literal; the pattern as written for Like
    qint64 number = 0;  // integer, cents, moment key or 0/1
    QString momentText; // the stored form of a date/time literal
    std::optional<Pattern> pattern;
    bool likeYes = false; // for yes/no columns: does the pattern match 是 / 否
    bool likeNo = false;
    QSet<QString> members;       // In: the texts of the list
    // The set takes 2 KB in each node, whatever the node's type.
    std::bitset<kTailBits> ends; // In: tailKey() of each, so most texts are refused without hashing
    QStringList list;            // In: as written, for SQL
};

// "[a] like '*t*' or [b] like '*t*' ...", every column a text column: the
// condition a search box makes. A row matches when one of the columns holds
// its piece; a Null column holds nothing, as an unknown comparison never
// matches.
struct Search {
    // column indexes the row array given to matches(), just as Node::column does.
    struct Term {
        int column;
        QString piece; // folded
        bool plain;    // no ASCII letter to fold
    };
    std::vector<Term> terms;
};

} // namespace detail

using detail::Node;

namespace {

// ---- reading the text -------------------------------------------------------

struct Token {
    enum Kind { End, Column, String, Number, And, Or, Not, Like, In, True, False, Compare, LParen, RParen, Comma };
    Kind kind = End;
    QString text;    // column name, unquoted string, number as written
    // A view, not a copy: the text given to tokenize() must outlive the tokens.
    QStringView raw; // the token as written, for messages (in the text parsed)
    Op op = Op::Eq;
    qsizetype pos = 0; // 1-based character position
};

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Each pass of the loop skips one space or produces one token. The closing End token is what lets
// the parser look ahead without testing for the end of the vector.
std::vector<Token> tokenize(const QString& t)
{
    std::vector<Token> out;
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = t[i];
        // isSpace() covers Unicode spaces as well, so a full-width space also separates tokens.
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token tok;
        tok.pos = i + 1;
        const qsizetype start = i;
        if (c == QLatin1Char('[')) {
            // The name runs to the first right bracket and has no escape, so a column whose name
            // holds one can't be addressed. Spaces inside the brackets stay part of the name.
            const qsizetype close = t.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                fail(QStringLiteral("第%1个字符起的字段名缺少右方括号“]”").arg(tok.pos));
            tok.kind = Token::Column;
            tok.text = t.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == QLatin1Char('\'')) {
            tok.kind = Token::String;
            ++i;
            // Most texts hold no quote: taken in one piece.
            const qsizetype close = t.indexOf(QLatin1Char('\''), i);
            // A quote followed by another is an escaped one, so 'it''s' goes to the loop below and
            // yields it's. The same loop handles a missing closing quote and reports it. An empty
            // '' ends here with an empty text.
            if (close >= 0 && (close + 1 >= n || t[close + 1] != QLatin1Char('\''))) {
                tok.text = t.mid(i, close - i);
                i = close + 1;
            } else {
                for (;;) {
                    if (i >= n)
                        fail(QStringLiteral("第%1个字符起的引号没有结束").arg(tok.pos));
                    if (t[i] == QLatin1Char('\'')) {
                        if (i + 1 < n && t[i + 1] == QLatin1Char('\'')) {
                            tok.text += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    tok.text += t[i++];
                }
            }
        } else if (c == QLatin1Char(',')) {
            tok.kind = Token::Comma;
            ++i;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            tok.kind = c == QLatin1Char('(') ? Token::LParen : Token::RParen;
            ++i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            tok.kind = Token::Compare;
            // At the end of the text this is a null character, which equals none of the signs
            // compared below, so a final "<" is read as a plain less-than.
            const QChar next = i + 1 < n ? t[i + 1] : QChar();
            // Just one sign is taken: "==" becomes two operators, and comparison() then refuses
            // the second where it expects a value.
            if (c == QLatin1Char('=')) {
                tok.op = Op::Eq;
                i += 1;
            } else if (c == QLatin1Char('<') && next == QLatin1Char('>')) {
                tok.op = Op::Ne;
                i += 2;
            } else if (next == QLatin1Char('=')) {
                tok.op = c == QLatin1Char('<') ? Op::Le : Op::Ge;
                i += 2;
            } else {
                tok.op = c == QLatin1Char('<') ? Op::Lt : Op::Gt;
                i += 1;
            }
        } else if (isAsciiDigit(c) || (c == QLatin1Char('-') && i + 1 < n && isAsciiDigit(t[i + 1]))) {
            tok.kind = Token::Number;
            ++i;
            while (i < n && isAsciiDigit(t[i]))
                ++i;
            if (i + 1 < n && t[i] == QLatin1Char('.') && isAsciiDigit(t[i + 1])) {
                i += 2;
                while (i < n && isAsciiDigit(t[i]))
                    ++i;
            }
            // "12and" is fine (a word follows); "12." or "1.2.3" is not.
            if (i < n && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char('_')))
                fail(QStringLiteral("第%1个字符起的数字“%2”有误").arg(tok.pos).arg(t.mid(start, i - start + 1)));
            // The digits are kept as written and converted later by column kind, so 007 against a
            // text column compares as the text "007".
            tok.text = t.mid(start, i - start);
        } else if (isAsciiLetter(c)) {
            // Digits and underscores belong to the word, so "and1" is reported as one unknown word
            // instead of being read as "and" followed by 1.
            while (i < n && (isAsciiLetter(t[i]) || isAsciiDigit(t[i]) || t[i] == QLatin1Char('_')))
                ++i;
            const QString word = t.mid(start, i - start).toLower();
            if (word == QLatin1String("and"))
                tok.kind = Token::And;
            else if (word == QLatin1String("or"))
                tok.kind = Token::Or;
            else if (word == QLatin1String("not"))
                tok.kind = Token::Not;
            else if (word == QLatin1String("like"))
                tok.kind = Token::Like;
            else if (word == QLatin1String("in"))
                tok.kind = Token::In;
            else if (word == QLatin1String("true"))
                tok.kind = Token::True;
            else if (word == QLatin1String("false"))
                tok.kind = Token::False;
            else
                fail(QStringLiteral("第%1个字符起的词“%2”无法识别").arg(tok.pos).arg(t.mid(start, i - start)));
        } else {
            fail(QStringLiteral("第%1个字符“%2”无法识别").arg(tok.pos).arg(c));
        }
        tok.raw = QStringView(t).mid(start, i - start);
        out.push_back(std::move(tok));
    }
    Token end;
    end.pos = n + 1;
    out.push_back(end);
    return out;
}

// ---- building the tree ------------------------------------------------------

// Deeper nesting than this is no real filter; refusing it keeps the recursion
// of parsing and matching bounded.
constexpr int kMaxDepth = 100;

// Precedence comes from the call order: orExpr() calls andExpr(), which calls term(). "a or b and
// c" becomes Or(a, And(b, c)), and "not a and b" becomes And(Not(a), b).
class Parser {
public:
    // The columns are kept by reference and must outlive the parser; the nodes copy what they need
    // from them.
    Parser(std::vector<Token> tokens, const QList<Column>& columns)
        : m_tokens(std::move(tokens)),
          m_columns(columns)
    {
    }

    std::unique_ptr<const Node> parseAll()
    {
        // The grammar stops at the first token it can't use, so anything but End here is left over
        // and must be refused, or part of the condition would be silently ignored.
        auto root = orExpr(0);
        const Token& t = peek();
        if (t.kind == Token::RParen)
            fail(QStringLiteral("第%1个字符处的右括号没有对应的左括号").arg(t.pos));
        if (t.kind != Token::End)
            fail(QStringLiteral("第%1个字符起“%2”是多余的内容").arg(t.pos).arg(t.raw));
        return root;
    }

private:
    const Token& peek() const { return m_tokens[m_next]; }
    // Stays on the End token once reached, so callers may take again at the end and simply get
    // End. The vector is never changed after construction, so references from peek() and take()
    // stay valid.
    const Token& take() { return m_tokens[m_next < m_tokens.size() - 1 ? m_next++ : m_next]; }

    // Operands of one chain become kids of a single node: "a or b or c" is one Or with three kids.
    // A lone operand is returned without a wrapper, which is why searchOf() also has to accept a
    // bare Like.
    std::unique_ptr<const Node> chain(Node::Type type, Token::Kind joiner, int depth)
    {
        auto first = type == Node::Type::Or ? andExpr(depth) : term(depth);
        if (peek().kind != joiner)
            return first;
        auto node = std::make_unique<Node>();
        node->type = type;
        node->kids.push_back(std::move(first));
        while (peek().kind == joiner) {
            take();
            node->kids.push_back(type == Node::Type::Or ? andExpr(depth) : term(depth));
        }
        return node;
    }

    std::unique_ptr<const Node> orExpr(int depth) { return chain(Node::Type::Or, Token::Or, depth); }
    std::unique_ptr<const Node> andExpr(int depth) { return chain(Node::Type::And, Token::And, depth); }

    std::unique_ptr<const Node> term(int depth)
    {
        // Each "not" and each parenthesis adds one level, while long chains of and/or add none, so
        // a long flat condition is never refused here.
        if (depth > kMaxDepth)
            fail(QStringLiteral("括号或 not 嵌套过深"));
        const Token& t = peek();
        switch (t.kind) {
        case Token::Not: {
            take();
            auto node = std::make_unique<Node>();
            node->type = Node::Type::Not;
            // Negates a single term; a longer expression needs parentheses.
            node->kids.push_back(term(depth + 1));
            return node;
        }
        case Token::LParen: {
            // Kept so that a missing right parenthesis is reported at the place of its left one.
            const qsizetype open = t.pos;
            take();
            auto inner = orExpr(depth + 1);
            if (peek().kind != Token::RParen)
                fail(QStringLiteral("第%1个字符处的左括号缺少对应的右括号").arg(open));
            take();
            // Parentheses leave no node of their own; the shape of the tree carries the grouping,
            // and render() writes its own.
            return inner;
        }
        case Token::Column: return comparison();
        case Token::End: fail(QStringLiteral("条件不完整，末尾缺少比较"));
        default: fail(QStringLiteral("第%1个字符处应为 [字段名]、左括号或 not，而不是“%2”").arg(t.pos).arg(t.raw));
        }
    }

    std::unique_ptr<const Node> comparison()
    {
        const Token colTok = take();
        int index = -1;
        // The first name that matches wins, letter case ignored. Its index is what valueAt and the
        // row array are asked for later, so rows must be laid out in the order of this list.
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].name.compare(colTok.text, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        if (index < 0)
            fail(QStringLiteral("没有字段 [%1]").arg(colTok.text));
        const Column& col = m_columns[index];

        auto node = std::make_unique<Node>();
        node->column = index;
        node->kind = col.kind;
        node->columnName = col.name;

        const Token& opTok = take();
        if (opTok.kind == Token::Like) {
            const Token& pat = take();
            // The pattern must be quoted even for a number column, as in [n] like '12*'.
            if (pat.kind != Token::String)
                fail(QStringLiteral("字段 [%1] 的 like 后应为单引号中的模式").arg(col.name));
            node->type = Node::Type::Like;
            node->text = pat.text;
            node->pattern.emplace(pat.text);
            // A yes/no column can show just two texts, so both answers are worked out once here
            // and evaluate() picks one by the value.
            node->likeYes = node->pattern->matches(kYes);
            node->likeNo = node->pattern->matches(kNo);
            return node;
        }
        if (opTok.kind == Token::In)
            return inList(std::move(node));
        if (opTok.kind != Token::Compare)
            fail(QStringLiteral("字段 [%1] 后应为比较符（= <> < > <= >=）、like 或 in").arg(col.name));
        node->type = Node::Type::Compare;
        node->op = opTok.op;

        const Token& lit = take();
        if (lit.kind != Token::String && lit.kind != Token::Number && lit.kind != Token::True && lit.kind != Token::False)
            fail(QStringLiteral("字段 [%1] 的比较缺少值").arg(col.name));
        if (!convertLiteral(*node, lit))
            fail(QStringLiteral("字段 [%1] 是%2，不能与 %3 比较（应为%4）")
                     .arg(col.name, kindName(col.kind), lit.raw.toString(), expectedLiteral(col.kind)));
        return node;
    }

    // [column] in ('a', 'b', ...): texts only, at least one.
    std::unique_ptr<const Node> inList(std::unique_ptr<Node> node)
    {
        // The value list has no conversion by kind; its entries are compared as texts, so number,
        // date and yes/no columns are refused.
        if (!isText(node->kind))
            fail(QStringLiteral("字段 [%1] 是%2，in 只用于文字字段").arg(node->columnName, kindName(node->kind)));
        if (take().kind != Token::LParen)
            fail(QStringLiteral("字段 [%1] 的 in 后应为括号中的值").arg(node->columnName));
        node->type = Node::Type::In;
        for (;;) {
            // A value is required after the left parenthesis and after each comma, so "()" and
            // "('a',)" are both errors.
            const Token& lit = take();
            if (lit.kind != Token::String && lit.kind != Token::Number)
                fail(QStringLiteral("字段 [%1] 的 in 列表缺少值").arg(node->columnName));
            // The same text goes into three places: the list for SQL, the set for the exact lookup
            // and the bitset for quick refusal. All three must be filled together; a text without
            // its bit would never match.
            node->list.append(lit.text);
            node->members.insert(lit.text);
            node->ends.set(tailKey(lit.text));
            const Token& next = take();
            if (next.kind == Token::RParen)
                return node;
            if (next.kind != Token::Comma)
                fail(QStringLiteral("字段 [%1] 的 in 列表应以逗号分隔、以右括号结束").arg(node->columnName));
        }
    }

    // Returns false for a literal that doesn't fit, and comparison() then throws with the column's
    // name and kind. The node may be half filled by then, which does no harm as it is discarded.
    static bool convertLiteral(Node& node, const Token& lit)
    {
        const bool quotedOrNumber = lit.kind == Token::String || lit.kind == Token::Number;
        switch (node.kind) {
        case FieldKind::Text:
        case FieldKind::LongText: node.text = lit.text; return quotedOrNumber;
        case FieldKind::Integer: {
            bool ok = false;
            // ok is false for fractions and for values beyond 64 bits, so 12.5 on an integer
            // column is an error rather than being rounded.
            node.number = lit.text.trimmed().toLongLong(&ok);
            return quotedOrNumber && ok;
        }
        case FieldKind::Money: {
            if (!quotedOrNumber)
                return false;
            const auto m = Money::parse(lit.text);
            if (!m)
                return false;
            node.number = m->cents();
            return true;
        }
        case FieldKind::DateTime: {
            // An unquoted 2024-01-05 reaches this point as the number 2024, and is refused instead
            // of being taken for a date.
            if (lit.kind != Token::String)
                return false;
            const QDateTime dt = Values::parseDateTime(lit.text);
            if (!dt.isValid())
                return false;
            // One moment in two forms: the key for comparing in memory, the stored text for SQL.
            // Both come from the same value so that they can't disagree.
            node.number = momentKey(dt);
            node.momentText = Values::toStoredDateTime(dt);
            return true;
        }
        case FieldKind::Bool: {
            if (lit.kind == Token::True || lit.kind == Token::False) {
                node.number = lit.kind == Token::True ? 1 : 0;
                return true;
            }
            // Quoted words and plain numbers are accepted beside the keywords, and both 1 and -1
            // become 1, the same 0/1 scale numberOf() gives for a row's value.
            const QString v = lit.text.trimmed().toLower();
            if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("-1"))
                node.number = 1;
            else if (v == QLatin1String("false") || v == QLatin1String("0"))
                node.number = 0;
            else
                return false;
            return true;
        }
        }
        return false;
    }

    std::vector<Token> m_tokens;
    const QList<Column>& m_columns;
    size_t m_next = 0;
};

// ---- matching ---------------------------------------------------------------

// Three-valued, as in SQL: and is the least, or the greatest, not the mirror.
enum Truth : int { kFalse = 0, kUnknown = 1, kTrue = 2 };

// The value of a non-text field as the number its comparisons use; false for Null.
bool numberOf(const QVariant& v, FieldKind kind, qint64& out)
{
    // The results are on the scale convertLiteral() used for the literal: cents for money, whole
    // seconds for moments, 0 or 1 for yes/no.
    switch (kind) {
    case FieldKind::Integer: out = Values::asInt(v); return true;
    case FieldKind::Money:
        // A value that already holds the type is read in place; others go through the Values
        // conversion.
        out = v.metaType() == QMetaType::fromType<Money>() ? static_cast<const Money*>(v.constData())->cents()
                                                           : Values::asMoney(v).cents();
        return true;
    case FieldKind::DateTime: {
        if (v.metaType() == QMetaType::fromType<QDateTime>()) {
            const auto* dt = static_cast<const QDateTime*>(v.constData());
            // An invalid date is treated like Null, so the comparison is unknown instead of false
            // and "not" can't turn it into a match.
            if (!dt->isValid())
                return false;
            out = momentKey(*dt);
            return true;
        }
        const QDateTime dt = Values::asDateTime(v);
        if (!dt.isValid())
            return false;
        out = momentKey(dt);
        return true;
    }
    case FieldKind::Bool: out = Values::asBool(v) ? 1 : 0; return true;
    case FieldKind::Text:
    case FieldKind::LongText: break;
    }
    return false;
}

// valueAt(i) gives column i's value, by reference or by value.
template <typename ValueAt>
int evaluate(const Node& n, const ValueAt& valueAt)
{
    switch (n.type) {
    case Node::Type::And: {
        int r = kTrue;
        for (const auto& kid : n.kids) {
            r = std::min(r, evaluate(*kid, valueAt));
            // Only false ends the loop early, since after an unknown a later kid can still lower
            // the result: min(1, 0) is 0.
            if (r == kFalse)
                break;
        }
        return r;
    }
    case Node::Type::Or: {
        int r = kFalse;
        for (const auto& kid : n.kids) {
            r = std::max(r, evaluate(*kid, valueAt));
            if (r == kTrue)
                break;
        }
        return r;
    }
    // Swaps true and false and leaves unknown in place: 2 - 1 = 1.
    case Node::Type::Not: return kTrue - evaluate(*n.kids.front(), valueAt);
    case Node::Type::Compare:
    case Node::Type::Like:
    case Node::Type::In: break;
    }

    // The reference binds to the row's own value when valueAt returns one, and otherwise keeps the
    // returned temporary alive to the end of the function.
    const auto& v = valueAt(n.column);
    // A Null field therefore matches neither [a] <> 'x' nor not [a] = 'x', just as in SQL.
    if (v.isNull())
        return kUnknown;
    bool result = false;
    if (isText(n.kind)) {
        QString converted;
        // Points at the text inside the variant when there is one, sparing a copy per row, and at
        // the converted text otherwise.
        const QString* s = &converted;
        if (v.metaType() == QMetaType::fromType<QString>())
            s = static_cast<const QString*>(v.constData());
        else
            converted = Values::asString(v);
        if (n.type == Node::Type::Like)
            result = n.pattern->matches(*s);
        else if (n.type == Node::Type::In)
            result = n.ends.test(tailKey(*s)) && n.members.contains(*s);
        else if (n.op == Op::Eq || n.op == Op::Ne)
            result = (*s == n.text) == (n.op == Op::Eq);
        else
            result = holds(n.op, compareCodePoints(*s, n.text));
    } else {
        qint64 x = 0;
        if (!numberOf(v, n.kind, x))
            return kUnknown;
        if (n.type == Node::Type::Compare) {
            result = holds(n.op, x < n.number ? -1 : (x > n.number ? 1 : 0));
        } else {
            // A like on a non-text column tests the text shown for the value, so each case here
            // has to produce the same text as its counterpart in displayExpr().
            switch (n.kind) {
            case FieldKind::Bool: result = x ? n.likeYes : n.likeNo; break;
            case FieldKind::Integer: result = n.pattern->matches(QString::number(x)); break;
            case FieldKind::Money: result = n.pattern->matches(Money::fromCents(x).toString()); break;
            case FieldKind::DateTime: result = n.pattern->matches(momentDisplay(x)); break;
            default: break;
            }
        }
    }
    return result ? kTrue : kFalse;
}

// ---- SQL --------------------------------------------------------------------

// The text a grid shows for the column, as an SQL expression that is NULL
// exactly when the column is (so `not` behaves as in matching).
QString displayExpr(const Node& n)
{
    const QString c = QLatin1Char('[') + n.columnName + QLatin1Char(']');
    switch (n.kind) {
    case FieldKind::Text:
    case FieldKind::LongText: return c;
    case FieldKind::Integer: return QStringLiteral("CAST(%1 AS TEXT)").arg(c);
    // For -50 the parts are '-', 0, '.' and the last two characters of '050', giving -0.50; for
    // 1205 they give 12.05, where the padding zero is needed. A Null column makes abs() Null, and
    // with it the whole concatenation.
    case FieldKind::Money:
        // cents -> "-0.50": sign, whole yuan, two digits of cents
        return QStringLiteral("(CASE WHEN %1 < 0 THEN '-' ELSE '' END || (abs(%1) / 100) || '.' || "
                              "substr('0' || (abs(%1) % 100), -2))")
            .arg(c);
    case FieldKind::DateTime:
        // In the stored text the time starts at character 12, so '2024-03-05 00:00:00' is cut to
        // its first 10 characters. With Null the test isn't true, and ELSE returns the column,
        // again Null.
        return QStringLiteral("(CASE WHEN substr(%1, 12) = '00:00:00' THEN substr(%1, 1, 10) ELSE %1 END)").arg(c);
    case FieldKind::Bool:
        // Null needs its own branch: Null <> 0 is not true and would fall through to the text for
        // no. The three arguments are substituted in one call, so a percent sign in a column name
        // isn't taken for a placeholder.
        return QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL WHEN %1 <> 0 THEN '%2' ELSE '%3' END)").arg(c, kYes, kNo);
    }
    return c;
}

// Appends to both outputs in step: each "?" written must have its value appended in the same
// order, as they are paired by position.
void render(const Node& n, QString& out, QVariantList& binds)
{
    switch (n.type) {
    case Node::Type::And:
    case Node::Type::Or: {
        const QLatin1String joiner(n.type == Node::Type::And ? " AND " : " OR ");
        // The parentheses are always written, so an Or inside an And keeps its grouping whatever
        // SQL's precedence.
        out += QLatin1Char('(');
        for (size_t i = 0; i < n.kids.size(); ++i) {
            if (i)
                out += joiner;
            render(*n.kids[i], out, binds);
        }
        out += QLatin1Char(')');
        return;
    }
    case Node::Type::Not:
        out += QLatin1String("(NOT ");
        render(*n.kids.front(), out, binds);
        out += QLatin1Char(')');
        return;
    case Node::Type::In:
        // One value for the whole list: a long list would pass the engine's
        // limit of bound values. char(31) never occurs in a typed text.
        out += QLatin1String("instr(?, char(31) || [") + n.columnName + QLatin1String("] || char(31)) > 0");
        // For the list a, b the value is a separator, a, a separator, b, a separator. The column
        // is wrapped in separators too, so "a" is found only as a whole entry and not inside "ab".
        // A Null column makes the expression Null, matching kUnknown.
        binds.append(QChar(31) + n.list.join(QChar(31)) + QChar(31));
        return;
    case Node::Type::Like:
        out += displayExpr(n) + QLatin1String(" LIKE ? ESCAPE '\\'");
        binds.append(likeToSql(n.text));
        return;
    case Node::Type::Compare:
        out += QLatin1Char('[') + n.columnName + QLatin1String("] ") + QLatin1String(sqlOp(n.op)) + QLatin1String(" ?");
        // The value has to be in the form the column stores: a moment is bound as its stored text,
        // since the key of evaluate() exists in memory only.
        if (isText(n.kind))
            binds.append(n.text);
        else if (n.kind == FieldKind::DateTime)
            binds.append(n.momentText);
        else if (n.kind == FieldKind::Money)
            binds.append(QVariant::fromValue(Money::fromCents(n.number)));
        else
            binds.append(QVariant::fromValue<qint64>(n.number));
        return;
    }
}

} // namespace

// Has no tree: matches() accepts every row and toSql() gives an empty condition.
Filter::Filter() = default;

namespace {

// Gives null as soon as one part is anything but a contains test on a text column, and matching
// then walks the tree. A partial list would be wrong, as it would miss rows that the left-out part
// accepts.
std::shared_ptr<const detail::Search> searchOf(const Node& root)
{
    auto search = std::make_shared<detail::Search>();
    const auto add = [&](const Node& n) {
        if (n.type != Node::Type::Like || !isText(n.kind))
            return false;
        bool plain = false;
        const QString* piece = n.pattern->containsOnly(plain);
        if (!piece)
            return false;
        // The piece is copied, so the terms don't depend on the tree's storage.
        search->terms.push_back({n.column, *piece, plain});
        return true;
    };
    // Just one level is looked at: an Or in parentheses inside another Or is not flattened, and
    // such a filter takes the general way.
    if (root.type == Node::Type::Or) {
        for (const auto& kid : root.kids)
            if (!add(*kid))
                return nullptr;
    } else if (!add(root)) {
        return nullptr;
    }
    return search;
}

} // namespace

// searchOf() reads m_root, because root has been moved from by then; m_root must therefore be
// declared before m_search in the class, as members are initialised in declaration order.
Filter::Filter(std::shared_ptr<const detail::Node> root)
    : m_root(std::move(root)),
      m_search(m_root ? searchOf(*m_root) : nullptr)
{
}

Filter Filter::parse(const QString& text, const QList<Column>& columns)
{
    // Blank text is an error here, not a filter that accepts everything; for that there is the
    // default constructor.
    if (text.trimmed().isEmpty())
        fail(QStringLiteral("条件为空"));
    // The tokens view text and the parser refers to columns, and both outlive this call. The
    // finished tree holds its own copies, so the filter can be kept after they are gone.
    Parser parser(tokenize(text), columns);
    return Filter(std::shared_ptr<const Node>(parser.parseAll()));
}

bool Filter::matches(const std::function<QVariant(int)>& valueAt) const
{
    // Unknown counts as no match, as in an SQL WHERE.
    return !m_root || evaluate(*m_root, valueAt) == kTrue;
}

// The array must reach at least to the highest column index the condition uses; no bound is
// checked.
bool Filter::matches(const QVariant* row) const
{
    // The shortcut may treat a Null as a plain miss because an Or of false and unknown isn't true
    // either; both ways give the same answer.
    if (m_search) {
        for (const detail::Search::Term& t : m_search->terms) {
            const QVariant& v = row[t.column];
            if (v.isNull())
                continue;
            if (v.metaType().id() == QMetaType::QString) {
                if (Pattern::holds(*static_cast<const QString*>(v.constData()), t.piece, t.plain))
                    return true;
            } else if (Pattern::holds(Values::asString(v), t.piece, t.plain)) {
                return true;
            }
        }
        return false;
    }
    // The spelled-out return type makes the lambda hand back a reference; without it each field
    // read would copy a QVariant.
    return !m_root || evaluate(*m_root, [row](int i) -> const QVariant& { return row[i]; }) == kTrue;
}

// The result always holds a value. Without a tree its where is empty, so the caller must then
// leave out the WHERE clause.
std::optional<Filter::Sql> Filter::toSql() const
{
    Sql sql;
    if (m_root)
        render(*m_root, sql.where, sql.binds);
    return sql;
}

} // namespace filter
