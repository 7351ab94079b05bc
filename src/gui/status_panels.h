// The window's status bar: three panels of 200, 100 and 500 pixels, and a
// progress bar with "row N of M" that shows only while a long run reports
// its rows.
#pragma once

#include <QStatusBar>

#include <array>
#include <string>

class QLabel;
class QProgressBar;

namespace kvr::gui {

class TStatusPanels : public QStatusBar {
    Q_OBJECT

public:
    explicit TStatusPanels(QWidget* parent = nullptr);

    // Sets the panel's text and paints it at once.
    void SetPanelText(int panel, const std::string& text);
    std::string PanelText(int panel) const;
    // Row row of rows of a long run; rows 0 hides the bar.
    void ShowRowProgress(int row, int rows);

private:
    std::array<QLabel*, 3> panels_{};
    std::array<std::string, 3> texts_;
    QProgressBar* progress_;
};

}  // namespace kvr::gui
