/*
 * Turns student names into pinyin readings, stores them in 学员拼音, and finds students by typed
 * letters or phone digits. Writing splits a name into words, joins them into one or two readings
 * and inserts a row for each. Searching classifies the typed text, then scans an index held in
 * memory that joins those rows with the students' phones. The index is read again when the
 * database's stamp for its query differs, so the writing functions do not have to tell it
 * anything.
 */
#include "rules/students/pinyin.h"

#include "data/engine.h"
#include "data/database.h"
#include "rules/admin/preferences.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QHash>
#include <cstring>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace Pinyin {

namespace {

const QString kTable = QStringLiteral("学员拼音");

// Family names whose name reading is not the one ICU gives the character.
// clang-format off
const QHash<char32_t, QString>& familyReadings()
{
    // Looked up for the first character of a name; readings() keeps ICU's reading beside this one,
    // so the student is found under both.
    static const QHash<char32_t, QString> all = {
        {U'单', QStringLiteral("shan")}, {U'曾', QStringLiteral("zeng")}, {U'解', QStringLiteral("xie")},
        {U'查', QStringLiteral("zha")},  {U'区', QStringLiteral("ou")},   {U'仇', QStringLiteral("qiu")},
        {U'朴', QStringLiteral("piao")}, {U'盖', QStringLiteral("ge")},   {U'乐', QStringLiteral("yue")},
        {U'覃', QStringLiteral("qin")},  {U'缪', QStringLiteral("miao")}, {U'翟', QStringLiteral("zhai")},
        {U'种', QStringLiteral("chong")},
    };
    return all;
}
// clang-format on

icu::Transliterator& hanLatin()
{
    // Built on first use and then shared. If the lambda throws, the static stays uninitialised and
    // the next call tries again.
    static const std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status) || !made)
            throw DbError(QStringLiteral("无法加载汉字转拼音的数据（ICU Han-Latin）。"));
        return made;
    }();
    return *t;
}

// ICU's reading of one character, toneless, lower case, ü as v.
QString syllable(char32_t c)
{
    icu::UnicodeString s = icu::UnicodeString(UChar32(c));
    hanLatin().transliterate(s);
    // Decomposing puts each accent after its letter as a character of its own, so the loop can
    // drop tones: lǜ becomes l, u, U+0308, U+0300. The U+0308 right after u turns it into v and
    // the tone mark is skipped, giving "lv".
    const QString marked = QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length())
                               .normalized(QString::NormalizationForm_D);
    QString plain;
    for (const QChar ch : marked) {
        if (ch.unicode() == 0x0308 && plain.endsWith(QLatin1Char('u')))
            plain.back() = QLatin1Char('v');
        else if (ch.unicode() < 0x80 && ch.isLetter())
            plain.append(ch.toLower());
    }
    return plain;
}

bool isAsciiWordChar(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

// Dropping the punctuation lets typed digits match a phone stored with hyphens: "0571-8800"
// becomes "05718800".
QString digitsOf(const QString& phone)
{
    QString d;
    for (const QChar c : phone)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d.append(c);
    return d;
}

// Each word must be non-empty, since front() needs a character. "zhang" and "san" give the
// initials "zs" and the full text "zhang san".
Reading readingOf(const QStringList& words)
{
    Reading r;
    for (const QString& w : words)
        r.initials.append(w.front());
    r.full = words.join(QLatin1Char(' '));
    return r;
}

// ---- matching ---------------------------------------------------------------

const QString kIndexSql = QStringLiteral(
    "select s.[学员编号],s.[移动电话],s.[固定电话],p.[拼音首字母],p.[拼音全拼] from [学员基本信息] s "
    "left join [学员拼音] p on p.[学员编号]=s.[学员编号]");

// One reading of one student, its texts in Index::text: the initials, then
// the syllables run together, and where each syllable starts.
constexpr int kMaxSyllables = 16;
// Positions are offsets, not pointers, because Index::text may move as it grows. The lengths and
// starts are quint8, which is why read() stops each text at 255 units.
struct Row {
    int student; // into Index::numbers
    int initials, joined;
    quint8 initialsLength, joinedLength, syllables;
    quint8 starts[kMaxSyllables];
};

// The db, path and stamp say which state of the data the rest was read from; index() compares all
// three before reusing it.
struct Index {
    const Database* db = nullptr;
    QString path;
    std::optional<Database::ReadStamp> stamp;
    QStringList numbers;
    QStringList phones; // the digits of 移动电话 and 固定电话, a space between
    std::vector<Row> rows;
    QString text;
};

QString text(Statement* s, int col) { return s->isNull(col) ? QString() : QString::fromUtf8(s->bytes(col)); }

// The join returns a student with two readings as two rows. The seen map gives both the same
// position in numbers and phones, while each adds its own Row.
void read(Database& db, Index& ix)
{
    Statement* s = db.prepare(kIndexSql);
    StatementScope scope(s);
    QHash<QString, int> seen;
    while (s->step()) {
        const QString number = text(s, 0);
        auto at = seen.constFind(number);
        if (at == seen.constEnd()) {
            at = seen.insert(number, int(ix.numbers.size()));
            ix.numbers.append(number);
            ix.phones.append(digitsOf(text(s, 1)) + QLatin1Char(' ') + digitsOf(text(s, 2)));
        }
        // A student without a pinyin row stays in numbers and phones, so the phone search still
        // finds them.
        if (s->isNull(3))
            continue;
        const QString initials = text(s, 3).left(255);
        Row r{};
        r.student = *at;
        r.initials = int(ix.text.size());
        r.initialsLength = quint8(initials.size());
        ix.text += initials;
        r.joined = int(ix.text.size());
        // The first syllable starts at 0 and each space marks the next one: "zhang san" is stored
        // as "zhangsan" with starts 0 and 5. Syllables past kMaxSyllables are still appended, but
        // no match can begin at them.
        r.starts[r.syllables++] = 0;
        for (const QChar c : text(s, 4)) {
            if (ix.text.size() - r.joined >= 255)
                break;
            if (c != QLatin1Char(' '))
                ix.text.append(c);
            else if (r.syllables < kMaxSyllables)
                r.starts[r.syllables++] = quint8(ix.text.size() - r.joined);
        }
        r.joinedLength = quint8(ix.text.size() - r.joined);
        ix.rows.push_back(r);
    }
}

const Index& index(Database& db)
{
    static Index kept;
    const std::optional<Database::ReadStamp> stamp = db.readStamp(kIndexSql);
    if (stamp && kept.stamp && kept.db == &db && kept.path == db.path() && *kept.stamp == *stamp)
        return kept;
    // Clearing first also drops the old stamp, so an index left half filled by a failed read is
    // not reused. A reference returned earlier sees the new contents.
    kept = Index{};
    read(db, kept);
    // Only a read the engine can stamp is kept for the next search.
    kept.db = &db;
    kept.path = db.path();
    kept.stamp = stamp;
    return kept;
}

// Whether the texts at p hold key (n units) at any of the given places.
bool holdsAt(const char16_t* p, int length, const char16_t* key, int n, int at)
{
    // The length test comes first so that nothing past the row's text is compared; the key must
    // hold at least one unit.
    return at + n <= length && p[at] == key[0] && std::memcmp(p + at, key, sizeof(char16_t) * size_t(n)) == 0;
}

// Initials may match anywhere, but the joined text only from the start of a syllable. For "zhang
// san", the keys "s", "san" and "zhangs" match, while "hang" does not.
bool rowMatches(const Row& r, const char16_t* text, const char16_t* key, int n)
{
    const char16_t* initials = text + r.initials;
    for (int at = 0; at + n <= r.initialsLength; ++at)
        if (holdsAt(initials, r.initialsLength, key, n, at))
            return true;
    const char16_t* joined = text + r.joined;
    for (int i = 0; i < r.syllables; ++i)
        if (holdsAt(joined, r.joinedLength, key, n, r.starts[i]))
            return true;
    return false;
}

enum class Typed { Letters, Digits, Other };

// The letters (spaces and apostrophes between syllables dropped), or the digits.
Typed classify(const QString& typed, QString& key)
{
    key.clear();
    bool letters = false, digits = false;
    for (const QChar c : typed) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\''))
            continue;
        const char16_t u = c.toLower().unicode();
        if (u >= u'a' && u <= u'z')
            letters = true;
        else if (u >= u'0' && u <= u'9')
            digits = true;
        else
            return Typed::Other;
        key.append(QChar(u));
    }
    if (letters && !digits)
        return Typed::Letters;
    // A phone search needs four digits or more with no space among them; shorter digits, or
    // letters mixed with digits, fall through to Other.
    if (digits && !letters && key.size() >= 4 && !typed.contains(QLatin1Char(' ')))
        return Typed::Digits;
    return Typed::Other;
}

} // namespace

// Each Han character is a word of its own, a run of ASCII letters and digits is one word, and any
// other character ends the run. "王Tom" gives "wang tom" with the initials "wt". A name that yields
// no words gives an empty list.
QList<Reading> readings(const QString& name)
{
    QStringList words;
    QString word;
    std::optional<QString> family;
    const auto endWord = [&] {
        if (!word.isEmpty())
            words.append(word.toLower());
        word.clear();
    };
    bool first = true;
    for (const char32_t c : name.trimmed().toUcs4()) {
        if (QChar::script(c) == QChar::Script_Han) {
            endWord();
            const QString s = syllable(c);
            if (s.isEmpty())
                continue;
            if (first) {
                const auto f = familyReadings().constFind(c);
                if (f != familyReadings().constEnd() && *f != s)
                    family = *f;
            }
            words.append(s);
        } else if (isAsciiWordChar(c)) {
            word.append(QChar(char16_t(c)));
        } else {
            endWord();
        }
        first = false;
    }
    endWord();
    if (words.isEmpty())
        return {};
    QList<Reading> out{readingOf(words)};
    if (family) {
        // The family reading is set only while words is still empty, so front() is that same
        // character's syllable.
        words.front() = *family;
        out.append(readingOf(words));
    }
    return out;
}

void remove(Database& db, const QString& number)
{
    db.exec(QStringLiteral("delete from [学员拼音] where [学员编号]=:xybh"), {{QStringLiteral("xybh"), number}});
}

void save(Database& db, const QString& number, const QString& name)
{
    const QList<Reading> rs = readings(name);
    // A new name may have fewer readings than the old one, so the old rows are deleted rather than
    // updated. A name without readings ends with no rows.
    db.transaction([&] {
        remove(db, number);
        for (const Reading& r : rs)
            db.exec(
                QStringLiteral("insert into [学员拼音] ([学员编号],[拼音首字母],[拼音全拼]) values (:xybh,:szm,:qp)"),
                {{QStringLiteral("xybh"), number}, {QStringLiteral("szm"), r.initials}, {QStringLiteral("qp"), r.full}});
    });
}

// One update moves all the rows of the student, whether one reading or two.
void renumber(Database& db, const QString& oldNumber, const QString& newNumber)
{
    db.exec(QStringLiteral("update [学员拼音] set [学员编号]=:newxybh where [学员编号]=:oldxybh"),
            {{QStringLiteral("newxybh"), newNumber}, {QStringLiteral("oldxybh"), oldNumber}});
}

// Students are read into memory in an inner scope, so the reading statement's scope has ended
// before the table is emptied and refilled.
void fillAll(Database& db)
{
    QList<QPair<QString, QString>> students;
    {
        const QString sql = QStringLiteral("select [学员编号],[学员姓名] from [学员基本信息]");
        Statement* s = db.prepare(sql);
        StatementScope scope(s);
        while (s->step())
            students.append({text(s, 0), text(s, 1)});
    }
    db.transaction([&] {
        db.exec(QStringLiteral("delete from [学员拼音]"));
        for (const auto& [number, name] : students)
            for (const Reading& r : readings(name))
                db.exec(QStringLiteral(
                            "insert into [学员拼音] ([学员编号],[拼音首字母],[拼音全拼]) values (:xybh,:szm,:qp)"),
                        {{QStringLiteral("xybh"), number},
                         {QStringLiteral("szm"), r.initials},
                         {QStringLiteral("qp"), r.full}});
    });
}

QStringList matchingNumbers(Database& db, const QString& typed)
{
    QString key;
    const Typed kind = classify(typed.trimmed(), key);
    // The text is classified first, so typed Chinese returns before any setting or index is read.
    // An empty result can thus mean that this search does not apply, not just that nobody matched.
    if (kind == Typed::Other || !db.isOpen() || Preferences::value(db, kSearchSetting) == 0)
        return {};
    const Index& ix = index(db);
    // One flag per student keeps a number from being listed twice when both readings match, and
    // keeps the result in the order the index was read.
    std::vector<bool> hit(ix.numbers.size(), false);
    if (kind == Typed::Digits) {
        // Digits some student number holds are a number: they find what
        // they found before, and only others look in the phones.
        for (const QString& n : ix.numbers)
            if (n.contains(key))
                return {};
        // The space between the two phones stops a key, which holds digits alone, from matching
        // across the end of one and the start of the other.
        for (qsizetype i = 0; i < ix.phones.size(); ++i)
            hit[i] = ix.phones[i].contains(key);
    } else {
        const auto* text = reinterpret_cast<const char16_t*>(ix.text.utf16());
        const auto* k = reinterpret_cast<const char16_t*>(key.utf16());
        const int n = int(key.size());
        for (const Row& r : ix.rows)
            if (!hit[r.student] && rowMatches(r, text, k, n))
                hit[r.student] = true;
    }
    QStringList out;
    for (qsizetype i = 0; i < ix.numbers.size(); ++i)
        if (hit[i])
            out.append(ix.numbers[i]);
    return out;
}

} // namespace Pinyin
