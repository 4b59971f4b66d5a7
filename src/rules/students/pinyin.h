#pragma once
// The pinyin of each student's name, kept in the 学员拼音 side table (one row
// per reading: 学员编号, 拼音首字母, 拼音全拼), so that a clerk finds 王小明 by
// typing "wxm" or "wangxiaoming", and a student by any four digits or more of
// a phone number. Every write of a student's row writes its pinyin in the
// same transaction.
#include <QList>
#include <QString>
#include <QStringList>

class Database;

namespace Pinyin {

struct Reading {
    QString initials; // "wxm"
    QString full;     // "wang xiao ming": the syllables, one space between
    bool operator==(const Reading&) const = default;
};

// The readings of a name: ICU's one reading per character, and for a family
// name read otherwise (单 shan, 曾 zeng, ...) a second one with that reading
// first. Lower case, tone marks dropped, ü as v; Latin letters and digits kept
// as words of their own, anything else left out. Empty for a name without
// letters.
QList<Reading> readings(const QString& name);

// Replaces the student's rows with those of the name (inside the caller's
// transaction, or in one of its own).
void save(Database& db, const QString& number, const QString& name);
void remove(Database& db, const QString& number);
void renumber(Database& db, const QString& oldNumber, const QString& newNumber);
// Writes the rows of every student (an older file's upgrade), replacing any.
void fillAll(Database& db);

// Whether the search boxes also match pinyin and phone numbers (a setting).
inline const QString kSearchSetting = QStringLiteral("拼音和电话查找学员");

// The numbers of the students whose pinyin (initials containing the letters,
// or full pinyin starting with them at a syllable) or phone number (four
// digits or more that no student number holds) matches the typed text;
// empty for any other text. Reads the students once and again only when
// they have changed.
QStringList matchingNumbers(Database& db, const QString& typed);

} // namespace Pinyin
