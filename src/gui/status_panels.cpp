// The status bar.
#include "gui/status_panels.h"

#include <QLabel>
#include <QProgressBar>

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
        // than its window is; the first two keep their width.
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
}

void TStatusPanels::SetPanelText(int panel, const std::string& text) {
    const auto i = static_cast<std::size_t>(panel);
    texts_.at(i) = text;
    panels_[i]->setText(ToQt(text));
    panels_[i]->repaint();
}

std::string TStatusPanels::PanelText(int panel) const { return texts_.at(static_cast<std::size_t>(panel)); }

void TStatusPanels::ShowRowProgress(int row, int rows) {
    if (rows <= 0) {
        progress_->hide();
        return;
    }
    progress_->setRange(0, rows);
    progress_->setValue(row);
    progress_->show();
}

}  // namespace kvr::gui
