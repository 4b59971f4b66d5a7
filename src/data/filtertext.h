#pragma once
// The pieces every screen builds its list filters from. Operator text only
// ever reaches a filter through these: it is trimmed by the caller and placed
// between single quotes with each quote doubled, so no typed character can
// change the expression. A typed "*" stays the like wildcard.
#include <QString>
#include <QStringList>

namespace FilterText {

// 'text' with each single quote doubled.
QString quoted(const QString& text);
// [column] like '*text*'
QString contains(const QString& column, const QString& text);
// [column]='text'
QString equals(const QString& column, const QString& text);
// [column] in ('a','b',...): one of the texts; empty for no text.
QString oneOf(const QString& column, const QStringList& texts);
// [column]>='text' and [column]<='text': bounds; dates compare as dates.
QString atLeast(const QString& column, const QString& text);
QString atMost(const QString& column, const QString& text);
// Pieces joined by " and " / " or "; empty pieces are left out.
QString allOf(const QStringList& pieces);
QString anyOf(const QStringList& pieces);
// (piece), so that an "or" inside stays whole within an "and"; empty stays empty.
QString grouped(const QString& piece);

} // namespace FilterText
