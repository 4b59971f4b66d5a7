#pragma once
// The unit selectdirecory and the class TselctdirectoryForm are spelled as
// the list of screens gives them, each in its own way: keep them so, they
// are not typos to correct.
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeView>

class QFileSystemModel;

// 硬盘备份路径选择: a tree of the file system's folders.
class TselctdirectoryForm : public QDialog {
    Q_OBJECT
public:
    explicit TselctdirectoryForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;      // 选择路径
    QTreeView* ShellTreeView1; // the folders
    QPushButton* BitBtn1;      // 确定
    QPushButton* BitBtn2;      // 取消
    QFileSystemModel* folders;

    // Opens the tree at `start` (or the home folder when it is not a folder).
    void prepare(const QString& start);
    // Selects `path` in the tree; false when it is not a folder.
    bool select(const QString& path);
    // The folder selected, empty when none.
    QString selectedPath() const;

public slots:
    void BitBtn1Click();
};
