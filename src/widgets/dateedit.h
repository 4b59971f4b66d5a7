#pragma once
// The kit's date box. A date is typed whole, in any form Values::typedDate
// reads ("2026-9-1", "2026/9/1", "20260901", …), not section by section, so
// what was typed is what the box holds; other text is refused with a message
// and never becomes a date. A box with a special value text (an optional
// date, shown blank) takes an emptied text as that value.
#include <QDateEdit>

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // "日期格式不对，请按 yyyy-mm-dd 输入，例如 2026-09-01。"
    static QString refusalText();
    // Takes the text typed. When it is no date: the message, the box keeps
    // its date and the focus, and false.
    bool acceptTyped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QDateTime dateTimeFromText(const QString& text) const override;

private:
    bool isBlank(const QString& text) const;
    // The date of the text; invalid when it is none (the blank: the minimum).
    QDate typed(const QString& text) const;
    void refuse();
};
