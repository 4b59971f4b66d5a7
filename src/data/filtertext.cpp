/*
 * Builds the filter expressions that Filter::parse reads, as plain text. The comparison builders
 * put a bracketed column before quoted text, and allOf, anyOf and grouped combine the pieces. An
 * empty piece means no condition and drops out of a join.
 */
#include "filtertext.h"

namespace FilterText {

namespace {
QString column(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

QString joined(const QStringList& pieces, const QString& with)
{
    QStringList kept;
    for (const QString& p : pieces)
        if (!p.isEmpty())
            kept.append(p);
    return kept.join(with);
}
} // namespace

QString quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString contains(const QString& name, const QString& text)
{
    return column(name) + QStringLiteral(" like ") + quoted(QLatin1Char('*') + text + QLatin1Char('*'));
}

QString equals(const QString& name, const QString& text) { return column(name) + QLatin1Char('=') + quoted(text); }

QString oneOf(const QString& name, const QStringList& texts)
{
    // No texts means no condition, not a condition that nothing meets: allOf and anyOf drop the
    // empty piece.
    if (texts.isEmpty())
        return {};
    // One buffer: the list may hold thousands of students.
    qsizetype size = name.size() + 8;
    // Two quotes and a comma per text; the 8 above covers the brackets, " in (" and ")". Doubled
    // quotes come on top and may make the buffer grow.
    for (const QString& t : texts)
        size += t.size() + 3;
    QString out;
    out.reserve(size);
    out += column(name) + QStringLiteral(" in (");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QLatin1Char('\'');
        // The same doubling as quoted(), without a temporary string per text: O'Neil becomes
        // 'O''Neil'.
        for (const QChar c : texts[i]) {
            if (c == QLatin1Char('\''))
                out += QLatin1Char('\'');
            out += c;
        }
        out += QLatin1Char('\'');
    }
    return out + QLatin1Char(')');
}

QString atLeast(const QString& name, const QString& text) { return column(name) + QStringLiteral(">=") + quoted(text); }

QString atMost(const QString& name, const QString& text) { return column(name) + QStringLiteral("<=") + quoted(text); }

QString allOf(const QStringList& pieces) { return joined(pieces, QStringLiteral(" and ")); }

QString anyOf(const QStringList& pieces) { return joined(pieces, QStringLiteral(" or ")); }

QString grouped(const QString& piece) { return piece.isEmpty() ? piece : QLatin1Char('(') + piece + QLatin1Char(')'); }

} // namespace FilterText
