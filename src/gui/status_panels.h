// The window's status bar: three panels of 200, 100 and up to 500 pixels,
// the first two widening to the longest text they have shown so that none
// is cut, and a progress bar with "row N of M" that shows only while a long
// run reports its rows, with a "Cancel" button beside it while the run can
// be stopped. A long run reports as often as it likes; the bar shows the
// latest texts and row at most about 30 times a second, and always the last.
#pragma once

#include <QElapsedTimer>
#include <QStatusBar>

#include <array>
#include <functional>
#include <string>
#include <utility>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kvr::gui {

class TStatusPanels : public QStatusBar {
    Q_OBJECT

public:
    // The shortest time between two showings of what the bar was told.
    static constexpr int kShowIntervalMs = 33;

    explicit TStatusPanels(QWidget* parent = nullptr);

    // Sets the panel's text; it is shown at once when the bar has shown
    // nothing for a while, otherwise with the next showing.
    void SetPanelText(int panel, const std::string& text);
    std::string PanelText(int panel) const;
    // Row row of rows of a long run, shown as the texts are; rows 0 hides
    // the bar at once.
    void ShowRowProgress(int row, int rows);
    // Shows or hides "Cancel", enabled; onCancel runs when it is clicked.
    void ShowCancel(bool shown);
    void SetOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }
    // True iff what the bar was told waits for a showing that is due now.
    bool ShowingDue() const;
    // How many times the bar has shown what it was told; for tests.
    int Showings() const { return showings_; }
    // The row and rows last told before the last run's progress ended; for tests.
    std::pair<int, int> LastRunEnd() const { return lastRunEnd_; }

private:
    // Shows what the bar was told now, or with the next showing when the
    // last one was too recent.
    void Changed();
    void ShowPending();
    // Widens a fixed panel to show its text whole; it never narrows again,
    // so that the bar does not shift with every text.
    void WidenToText(QLabel* panel);

    std::array<QLabel*, 3> panels_{};
    std::array<std::string, 3> texts_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    std::function<void()> onCancel_;
    int row_ = 0, rows_ = 0;
    std::pair<int, int> lastRunEnd_;
    QTimer* pending_;
    QElapsedTimer sinceShown_;
    int showings_ = 0;
};

}  // namespace kvr::gui
