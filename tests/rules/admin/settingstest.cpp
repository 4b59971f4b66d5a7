/*
 * Checks that the INI reader and writer match sections and keys without regard to case, change
 * just the value asked for and leave the other bytes of the file alone. Each row may lay down a
 * starting file and may write one value, then reads the value back and compares the whole file. At
 * the end come a file written by QSettings and the default for a file that is not there.
 */
#include "rules/admin/settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Opened without text mode, so "\r\n" and "\n" stay distinct in the comparison. A file that cannot
// be opened gives the same empty array as an empty one.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(IniFile, ReadsAndWritesAsWindowsDoes)
{
    struct Case {
        const char* what;
        const char* before;  // nullptr: no file yet
        const char* section; // as the caller spells it
        const char* key;
        const char* write; // nullptr: only read
        const char* read;  // what reading section/key then gives
        const char* after; // the file afterwards (nullptr: unchanged)
    };
    // The writer is expected to follow the line ends it finds: a section added to a "\r\n" file
    // gets "\r\n" throughout, with a blank line before it. An existing key keeps its own spelling,
    // so writing "Input" over "INPUT=old" leaves "INPUT=".
    const Case cases[] = {
        {"a new file", nullptr, "kelvo", "Input", "中文(简体), 美式键盘", "中文(简体), 美式键盘",
         "[kelvo]\nInput=中文(简体), 美式键盘\n"},
        {"typed by hand, other case, blanks", "[KELVO]\r\n  input = 中文(简体), 美式键盘  \r\n", "kelvo", "Input",
         nullptr, "中文(简体), 美式键盘", nullptr},
        {"the key in another case is replaced, the rest kept",
         "; 设置\n[other]\nInput=x\n\n[Kelvo]\nINPUT=old\nMore=1\n", "kelvo", "Input", "新; a=b [c]", "新; a=b [c]",
         "; 设置\n[other]\nInput=x\n\n[Kelvo]\nINPUT=新; a=b [c]\nMore=1\n"},
        {"a key added to its section", "[kelvo]\nOther=1\n\n[x]\ny=2\n", "KELVO", "input", "微软拼音", "微软拼音",
         "[kelvo]\nOther=1\ninput=微软拼音\n\n[x]\ny=2\n"},
        {"a section added after the others", "[x]\r\ny=2\r\n", "kelvo", "Input", "五笔", "五笔",
         "[x]\r\ny=2\r\n\r\n[kelvo]\r\nInput=五笔\r\n"},
        {"quotes around a value are not part of it", "[kelvo]\nInput=\"中文(简体), 美式键盘\"\n", "kelvo", "Input",
         nullptr, "中文(简体), 美式键盘", nullptr},
        {"an empty choice is stored empty", "[kelvo]\nInput=五笔\n", "kelvo", "Input", "", "", "[kelvo]\nInput=\n"},
        {"a value that reading would trim is quoted", nullptr, "kelvo", "Input", " 五笔 ", " 五笔 ",
         "[kelvo]\nInput=\" 五笔 \"\n"},
        {"a key of another section is not it", "[other]\nInput=x\n", "kelvo", "Input", nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so a row without a starting file really has none.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"kelv.INI"_s);
        // The block closes the file, which flushes it, before IniFile opens the same path.
        if (c.before) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        const QString section = QString::fromUtf8(c.section), key = QString::fromUtf8(c.key);
        if (c.write) {
            ASSERT_TRUE(IniFile::write(path, section, key, QString::fromUtf8(c.write)));
        }
        EXPECT_EQ(IniFile::read(path, section, key), QString::fromUtf8(c.read));
        // The same lookup with the section in upper and the key in lower case must find the same
        // value.
        EXPECT_EQ(IniFile::read(path, section.toUpper(), key.toLower()), QString::fromUtf8(c.read));
        // With no expected text the starting text is compared, which shows that reading does not
        // touch the file.
        EXPECT_EQ(contents(path), QByteArray(c.after ? c.after : c.before));
    }

    // What QSettings writes reads back the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kelv.INI"_s);
    // The temporary QSettings is destroyed at the end of this statement and saves the file then,
    // so the next line can read it.
    QSettings(path, QSettings::IniFormat).setValue(u"kelvo/Input"_s, u"中文(简体), 美式键盘"_s);
    EXPECT_EQ(IniFile::read(path, u"kelvo"_s, u"Input"_s), u"中文(简体), 美式键盘"_s);
    EXPECT_EQ(IniFile::read(dir.filePath(u"none.INI"_s), u"kelvo"_s, u"Input"_s, u"x"_s), u"x"_s);
}
