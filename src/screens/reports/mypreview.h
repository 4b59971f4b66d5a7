#pragma once
// The program's print preview: every report's preview opens one of these on
// the pages of its run; the operator zooms, pages, sets up the printer and
// prints from here.
#include "core/report.h"
#include "widgets/reportpreview.h"

#include <QDialog>
#include <QLabel>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

class TVeskPreview : public QDialog {
    Q_OBJECT
public:
    TVeskPreview(Report& report, const ReportDocument& document, QWidget* parent = nullptr);

    Report& report() { return m_report; }

    QToolBar* ToolBar1;
    QToolButton* ToolButton1;  // 按页面高度显示
    QToolButton* ToolButton2;  // 按页面宽度显示
    QToolButton* ToolButton3;  // 按实际大小显示
    QSlider* TrackBar1;        // 任意比例调节
    QToolButton* ToolButton5;  // 第一页
    QToolButton* ToolButton6;  // 前一页
    QToolButton* ToolButton7;  // 后一页
    QToolButton* ToolButton8;  // 最后一页
    QToolButton* ToolButton10; // 打印机和页面设置
    QToolButton* ToolButton11; // 打印
    QToolButton* ToolButton12; // 保存为PDF
    QToolButton* BitBtn1;      // 关闭
    QLabel* Label1;            // page and zoom read-out under the page
    ReportPreview* QRPreview1;

    void FormCreate();
    void TrackBar1Change();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton10Click();
    void ToolButton11Click();
    void ToolButton12Click();
    void BitBtn1Click();

private:
    void showState();

    Report& m_report;
};

// Makes every Report::preview() open a TVeskPreview and wait until it closes
// (Modal::showAndWait: over a modal screen it is that screen's own window,
// otherwise the other windows stay usable meanwhile).
void installReportPreview();
