#pragma once
// What the screens ask of the main window's student panel after they write:
// a list or a figure read again, a student shown, the panel emptied. The
// main window is the panel; a screen that needs no more of it includes this
// instead of app/main.h and its widgets.
#include <QString>

class Panel {
public:
    // The current student's number, empty when there is none.
    virtual QString currentStudent() const = 0;

    // Empties the panel and reopens the per-student queries on no student.
    virtual void resetStudentPanel() = 0;
    // Empties the panel and fills it for that student, as a pick from the
    // picker does (after a registration or an edit, for instance).
    virtual void showStudent(const QString& number) = 0;

    // Refreshes after writes, for the student given (usually currentStudent()).
    virtual void refreshCourses(const QString& number) = 0;
    virtual void refreshCheckins(const QString& number) = 0;
    virtual void refreshPayments(const QString& number) = 0;
    virtual void refreshMoney(const QString& number) = 0;
    virtual void refreshAttendanceCount(const QString& number) = 0;
    virtual void refreshReminders(const QString& number) = 0;
    virtual void refreshLeave(const QString& number) = 0;

protected:
    ~Panel() = default;
};

// The main window's panel; null while the forms are not created.
Panel* studentPanel();
