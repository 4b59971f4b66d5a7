/*
 * Checks the photo window that BitBtn4 opens from the main window. A test writes an image into the
 * fixture's directory, stores its path in the student's row and selects that student by number,
 * and then either inspects the window or reads the message shown in its place.
 */
#include "screens/students/photo.h"
#include "app/forms.h"
#include "app/main.h"
#include "data/kelvradm.h"
#include "support/school.h"
#include "support/system.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
class Photo : public ::testing::Test {
protected:
    harness::SystemFixture sys;
    void SetUp() override
    {
        ASSERT_TRUE(sys.start());
        sys.login();
        // The expected window positions are worked out from this size, so the two must change
        // together.
        mainForm->resize(1024, 720);
        school::addStudent(sys.db(), {u"000001"_s, u"张三"_s});
    }
    // The format is passed explicitly, so it decides the encoding whatever the file name says. The
    // returned path is what goes into the student's row.
    QString picture(const QString& name, QSize size, const char* format)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString path = QDir(sys.dir.path()).filePath(name);
        EXPECT_TRUE(img.save(path, format));
        return path;
    }
    // The column holds a path, not image data. The row is updated first and the number entered
    // afterwards, so the main window selects the student with the new path in place; an empty path
    // means no photo.
    void setPhoto(const QString& path)
    {
        sys.db().exec(u"update [学员基本信息] set [学员照片]=:p where [学员编号]='000001'"_s, {{u"p"_s, path}});
        mainForm->Edit1->setText(u"000001"_s);
        QTest::keyClick(mainForm->Edit1, Qt::Key_Return);
    }
};
} // namespace

TEST_F(Photo, ShownAtItsOwnSizeOverTheMainWindow)
{
    struct Case {
        QString file;
        QSize size;
        const char* format;
        QPoint at;
    };
    // Centred unless that would be negative: 96 by 110 lands at 464, 305. A width of 1200 would
    // give (1024 - 1200) / 2 = -88 and is held at 0, as is the height of 900, which would give
    // -90.
    const Case cases[] = {
        {u"a.png"_s, {96, 110}, "PNG", {(1024 - 96) / 2, (720 - 110) / 2}},
        {u"b.jpg"_s, {200, 150}, "JPEG", {(1024 - 200) / 2, (720 - 150) / 2}},
        {u"c.bmp"_s, {1200, 100}, "BMP", {0, (720 - 100) / 2}},      // wider: the left edge
        {u"照片 d.png"_s, {300, 900}, "PNG", {(1024 - 300) / 2, 0}}, // taller: the top edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        setPhoto(picture(c.file, c.size, c.format));
        harness::ModalScript modal;
        modal.then([&](QDialog* d) {
            EXPECT_EQ(d, photoForm);
            EXPECT_EQ(d->windowTitle(), u"查看照片"_s);
            // Picture and window both have the file's own size, so even the images larger than the
            // main window are not scaled down.
            EXPECT_EQ(photoForm->Image1->pixmap().size(), c.size);
            EXPECT_EQ(photoForm->size(), c.size);
            EXPECT_EQ(photoForm->pos(), c.at);
            return int(QDialog::Rejected);
        });
        mainForm->BitBtn4->click();
        EXPECT_EQ(modal.shown(), 1);
        EXPECT_EQ(sys.messages.count(), 0);
    }
}

TEST_F(Photo, MissingOrUnreadablePhotosAreSaid)
{
    // This has to come before the first setPhoto call, because that selects a student and the
    // first warning would no longer appear.
    mainForm->BitBtn4->click();
    EXPECT_EQ(sys.messages.lastText(), u"请首先选择学员！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);

    setPhoto(QString());
    mainForm->BitBtn4->click();
    EXPECT_EQ(sys.messages.lastText(), u"该学员照片不存在！"_s);
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Warning);

    // Moved away after registration: unavailable, the row untouched.
    const QString gone = picture(u"gone.png"_s, {10, 10}, "PNG");
    setPhoto(gone);
    // Deleted only after the student was selected, so the path was good at that moment and the
    // check has to happen on the click.
    QFile::remove(gone);
    mainForm->BitBtn4->click();
    EXPECT_EQ(sys.messages.lastText(), u"该学员照片不存在！"_s);
    EXPECT_EQ(sys.db().scalar(u"select [学员照片] from [学员基本信息]"_s).toString(), gone);

    // A file that is there but is no picture gives a message, no window.
    const QString bad = QDir(sys.dir.path()).filePath(u"bad.jpg"_s);
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();
    setPhoto(bad);
    // Earlier steps left messages behind, so the count is taken here to show that the bad file
    // adds exactly one.
    const int before = sys.messages.count();
    mainForm->BitBtn4->click();
    ASSERT_EQ(sys.messages.count(), before + 1);
    EXPECT_TRUE(sys.messages.lastText().startsWith(u"照片文件无法显示"_s));
    EXPECT_TRUE(sys.messages.lastText().contains(bad));
    EXPECT_EQ(sys.messages.last().icon, MsgIcon::Error);
}
