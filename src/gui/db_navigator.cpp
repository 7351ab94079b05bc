// The record navigator.
#include "gui/db_navigator.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

#include <exception>

namespace kvr::gui {

TDBNavigator::TDBNavigator(TMemTable& table, TGridHooks hooks, QWidget* parent)
    : QWidget(parent), table_(table), hooks_(std::move(hooks)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    struct Button {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        // A TMemTable member function, so the one Move serves all four buttons.
        void (TMemTable::*step)();
    };
    for (const Button& b : {Button{"nbFirst", "First record", QStyle::SP_MediaSkipBackward, &TMemTable::First},
                            Button{"nbPrior", "Prior record", QStyle::SP_MediaSeekBackward, &TMemTable::Prior},
                            Button{"nbNext", "Next record", QStyle::SP_MediaSeekForward, &TMemTable::Next},
                            Button{"nbLast", "Last record", QStyle::SP_MediaSkipForward, &TMemTable::Last}}) {
        auto* button = new QToolButton(this);
        button->setObjectName(b.name);
        button->setToolTip(b.hint);
        button->setIcon(style()->standardIcon(b.icon));
        button->setAutoRaise(true);
        // The step is captured by value, because b is gone once the loop ends.
        connect(button, &QToolButton::clicked, this, [this, step = b.step] { Move(step); });
        layout->addWidget(button);
    }
    // The stretch keeps the buttons packed at the left.
    layout->addStretch();
}

void TDBNavigator::Move(void (TMemTable::*step)()) {
    // A navigator over a closed table has nothing to move to.
    if (!table_.Active() || (hooks_.idle && !hooks_.idle())) return;
    try {
        (table_.*step)();
    } catch (const std::exception& e) {
        if (hooks_.showError) hooks_.showError(e.what());
    }
}

}  // namespace kvr::gui
