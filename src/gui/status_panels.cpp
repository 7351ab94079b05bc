// The status bar.
#include "gui/status_panels.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "gui/qt_text.h"

namespace kvr::gui {

TStatusPanels::TStatusPanels(QWidget* parent) : QStatusBar(parent) {
    setObjectName("StatusBar1");
    constexpr std::array widths = {200, 100, 500};
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        // The last panel is cut by the window's edge, as a wider status bar
        // than its window is; the first two start at their width.
        if (i + 1 < panels_.size()) {
            panel->setFixedWidth(widths[i]);
        } else {
            panel->setMinimumWidth(1);
            panel->setMaximumWidth(widths[i]);
        }
        addWidget(panel, i + 1 < panels_.size() ? 0 : 1);
        panels_[i] = panel;
    }
    progress_ = new QProgressBar(this);
    progress_->setObjectName("ProgressBar1");
    progress_->setFixedWidth(160);
    progress_->setFormat("row %v of %m");
    progress_->hide();
    addPermanentWidget(progress_);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("btnCancel");
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Asked once: the run stops at its next row.
        cancel_->setEnabled(false);
        if (onCancel_) onCancel_();
    });
    addPermanentWidget(cancel_);

    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    connect(pending_, &QTimer::timeout, this, &TStatusPanels::ShowPending);
}

void TStatusPanels::SetPanelText(int panel, const std::string& text) {
    texts_.at(static_cast<std::size_t>(panel)) = text;
    Changed();
}

std::string TStatusPanels::PanelText(int panel) const { return texts_.at(static_cast<std::size_t>(panel)); }

void TStatusPanels::ShowRowProgress(int row, int rows) {
    if (rows <= 0) {
        if (rows_ > 0) lastRunEnd_ = {row_, rows_};
        row_ = rows_ = 0;
        progress_->hide();
        return;
    }
    row_ = row;
    rows_ = rows;
    Changed();
}

bool TStatusPanels::ShowingDue() const {
    // Asked at every row of a long run: the bar's own clock answers, where
    // asking the timer would ask the event dispatcher each time.
    return pending_->isActive() && sinceShown_.isValid() && sinceShown_.elapsed() >= kShowIntervalMs;
}

void TStatusPanels::ShowCancel(bool shown) {
    cancel_->setEnabled(true);
    cancel_->setVisible(shown);
}

void TStatusPanels::Changed() {
    if (pending_->isActive()) return;
    const qint64 since = sinceShown_.isValid() ? sinceShown_.elapsed() : kShowIntervalMs;
    if (since >= kShowIntervalMs) {
        ShowPending();
    } else {
        pending_->start(static_cast<int>(kShowIntervalMs - since));
    }
}

void TStatusPanels::WidenToText(QLabel* panel) {
    // The label's own size hint counts its frame, margins and indent.
    const int needed = panel->sizeHint().width();
    if (needed > panel->width()) panel->setFixedWidth(needed);
}

void TStatusPanels::ShowPending() {
    sinceShown_.start();
    ++showings_;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const QString text = ToQt(texts_[i]);
        if (panels_[i]->text() == text) continue;
        panels_[i]->setText(text);
        if (i + 1 < panels_.size()) WidenToText(panels_[i]);
    }
    if (rows_ > 0) {
        // The range first: a row past the old range would be refused.
        if (progress_->maximum() != rows_) progress_->setRange(0, rows_);
        progress_->setValue(row_);
        progress_->show();
    }
}

}  // namespace kvr::gui
