// The main window's menus and pages, each control named after the component
// that has always carried it.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/control_names.h"
#include "gui/db_grid.h"
#include "gui/db_navigator.h"
#include "gui/find_box.h"
#include "gui/line_box.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"

namespace kvr::gui {

namespace {

// The object name set here is the one the label carries at run time, as with every control this
// file names.
QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// A named strip of controls in a row, above a grid.
struct Strip {
    // The row layout is installed on the panel and the panel is parented to parent, so Qt's parent
    // chain owns and deletes both; Strip itself is a plain pair of pointers that may be copied or
    // dropped freely.
    Strip(const char* name, QWidget* parent) : panel(new QWidget(parent)), row(new QHBoxLayout(panel)) {
        panel->setObjectName(name);
        row->setContentsMargins(4, 2, 4, 2);
    }
    QWidget* panel;
    QHBoxLayout* row;
};

// Zero margins and spacing let nested panels sit flush, so a grid fills its page with no gap
// around it.
QVBoxLayout* Column(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The letter of each menu and item that Alt (or the open menu) takes; the
// caption itself stays as it is.
char Mnemonic(TControl control) {
    // WithMnemonic matches the letter case-sensitively, so each letter must appear in the caption
    // in the same case. Items that share a letter sit in different menus. Any control not listed
    // here, such as the buttons, gets 0 and so no mnemonic.
    switch (control) {
        case TControl::OpenPayroll1: return 'P';
        case TControl::mnuOpen: return 'Q';
        case TControl::Exit1: return 'x';
        case TControl::LoadEmployeeList1: return 'E';
        case TControl::LoadWageTypes1: return 'W';
        case TControl::ReloadQBEmployees1: return 'R';
        case TControl::LoadEmployeeFile1: return 'd';
        case TControl::SaveEmployeeFile1: return 'S';
        case TControl::TestConnection1: return 'T';
        case TControl::OpenEmployeefile1: return 'O';
        case TControl::Synchronize1: return 'S';
        case TControl::ValidatePayroll1: return 'V';
        case TControl::CheckPayrollWithQB1: return 'C';
        case TControl::PostPayrolltoQB1: return 'P';
        case TControl::UndoLastPosting1: return 'U';
        default: return 0;
    }
}

// The caption with "&" before the first mnemonic letter, and any "&" of its
// own doubled so that it shows.
QString WithMnemonic(std::string_view caption, char letter) {
    // Ampersands are doubled before the mnemonic is inserted, so the inserted "&" stays single and
    // indexOf searches the doubled text. For example, caption "Load Wage Types" with 'W' becomes
    // "Load &Wage Types". A letter that is absent leaves the caption with no mnemonic.
    QString text = ToQt(caption);
    text.replace("&", "&&");
    const qsizetype at = letter ? text.indexOf(QChar(letter)) : -1;
    if (at >= 0) text.insert(at, '&');
    return text;
}

QKeySequence Shortcut(TControl control) {
    // The empty QKeySequence in the default case makes setShortcut clear any shortcut, so the
    // other items get none.
    switch (control) {
        case TControl::OpenPayroll1: return QKeySequence(Qt::CTRL | Qt::Key_O);
        case TControl::ValidatePayroll1: return QKeySequence(Qt::Key_F5);
        case TControl::Exit1: return QKeySequence(Qt::CTRL | Qt::Key_Q);
        default: return {};
    }
}

}  // namespace

// Every menu item gets its starting state recorded in enabled_ and its widget recorded in
// controls_. SetEnabled and ApplyEnabled read both with at(), which throws for a control never
// recorded.
void TMainForm::BuildMenus() {
    // Each menu as its items, nothing standing for a separator line.
    struct Menu {
        const char* name;
        const char* caption;
        std::vector<std::optional<TControl>> items;
    };
    const std::vector<Menu> menus = {
        {"File1", "&File",
         {TControl::OpenPayroll1, std::nullopt, TControl::mnuOpen, std::nullopt, TControl::Exit1}},
        {"QuickBooks1", "&Quick Books",
         {TControl::LoadEmployeeList1, TControl::LoadWageTypes1, std::nullopt, TControl::ReloadQBEmployees1,
          std::nullopt, TControl::LoadEmployeeFile1, TControl::SaveEmployeeFile1, TControl::TestConnection1}},
        {"ZQT1", "&ZQT", {TControl::OpenEmployeefile1, std::nullopt, TControl::Synchronize1}},
        {"Transfer1", "&Transfer",
         {TControl::ValidatePayroll1, TControl::CheckPayrollWithQB1, TControl::PostPayrolltoQB1,
          TControl::UndoLastPosting1}},
    };
    for (const Menu& m : menus) {
        QMenu* menu = menuBar()->addMenu(m.caption);
        menu->setObjectName(m.name);
        for (const std::optional<TControl>& item : m.items) {
            if (!item) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(WithMnemonic(ControlCaption(*item), Mnemonic(*item)));
            // A control that is both a menu item and a button, such as ValidatePayroll1 beside
            // btnValidate, stays two separate controls, each with its own entry and its own
            // enabled state.
            action->setObjectName(ControlName(*item));
            action->setShortcut(Shortcut(*item));
            action->setEnabled(InitiallyEnabled(*item));
            enabled_[*item] = InitiallyEnabled(*item);
            // The control is captured by value because item refers into the menus vector, which is
            // gone once BuildMenus returns.
            connect(action, &QAction::triggered, this, [this, control = *item] { RunControl(control); });
            controls_[*item].action = action;
        }
    }
    // Help and Find are kept out of controls_ and enabled_, so LockControls never disables them
    // while a command runs.
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("Help1");
    QAction* about = help->addAction("&About KVRTime");
    about->setObjectName("AboutKVRTime1");
    connect(about, &QAction::triggered, this, [this] { AboutKVRTime(); });

    QAction* find = new QAction("Find", this);
    find->setObjectName("Find1");
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, [this] { FocusFind(); });
    // The Find action belongs to no menu, so it is added to the window itself; otherwise its
    // Ctrl+F shortcut would never fire.
    addAction(find);
}

QAbstractButton* TMainForm::AddButton(TControl control, QAbstractButton* button) {
    button->setText(ToQt(ControlCaption(control)));
    button->setObjectName(ControlName(control));
    // Buttons are recorded the same way as menu items. Buttons only ever get a caption, never a
    // mnemonic or a shortcut.
    button->setEnabled(InitiallyEnabled(control));
    enabled_[control] = InitiallyEnabled(control);
    connect(button, &QAbstractButton::clicked, this, [this, control] { RunControl(control); });
    controls_[control].button = button;
    return button;
}

QWidget* TMainForm::GridWithNavigator(TMemTable& table, const char* name, bool editable, bool rowSelect,
                                      const TGridHooks& hooks, std::vector<std::string> findFields) {
    // The panel starts without a parent; the caller's addWidget reparents it into the page.
    auto* panel = new QWidget;
    QVBoxLayout* layout = Column(panel);
    auto* navigator = new TDBNavigator(table, hooks, panel);
    // The companion names come from the grid's name. For example, "wwDBGrid3" gives the navigator
    // "wwDBNavigator3" and the find box "edFind3". QString(name) is a copy, so name itself is
    // untouched.
    navigator->setObjectName(QString(name).replace("Grid", "Navigator"));
    auto* grid = new TDBGrid(table, editable, rowSelect ? TDBGrid::Selection::Rows : TDBGrid::Selection::Cells,
                             hooks, panel);
    grid->setObjectName(name);
    // SetEmptyHints and FocusFind look grids and find boxes up with at() under these names, so the
    // pages must be built before either runs.
    grids_[name] = grid;
    if (findFields.empty()) {
        layout->addWidget(navigator);
    } else {
        auto* row = new QHBoxLayout;
        row->addWidget(navigator);
        auto* find = new TFindBox(*grid, std::move(findFields), panel);
        find->setObjectName(QString(name).replace("wwDBGrid", "edFind"));
        findBoxes_[name] = find;
        // The stretch of 1 gives the find box all the row width the navigator leaves free.
        row->addWidget(find, 1);
        layout->addLayout(row);
    }
    layout->addWidget(grid, 1);
    return panel;
}

QWidget* TMainForm::BuildEmployeesPage() {
    auto* page = new QWidget;
    page->setObjectName("tsEmployees");
    auto* splitter = new QSplitter(Qt::Vertical, page);
    splitter->setObjectName("Splitter1");
    // Splitter1_ is kept so Layout() can save and restore the split between the two employee
    // grids.
    Splitter1_ = splitter;
    Column(page)->addWidget(splitter);

    auto* upper = new QWidget(splitter);
    QVBoxLayout* upperLayout = Column(upper);
    const Strip toolBar("ToolBar1", upper);
    QWidget* tools = toolBar.panel;
    QHBoxLayout* toolsLayout = toolBar.row;
    toolsLayout->addWidget(NamedLabel("Label1", "Quick Books         ", tools));
    for (const TControl control : {TControl::ToolButton1, TControl::ToolButton2, TControl::ToolButton4}) {
        toolsLayout->addWidget(AddButton(control, new QToolButton(tools)));
    }
    cbRef_ = new QCheckBox("Show Only Employees Needing to be Joined", tools);
    cbRef_->setObjectName("cbRef");
    connect(cbRef_, &QCheckBox::clicked, this, [this](bool checked) {
        // The click has already toggled the box. Setting it back does not emit clicked again, so
        // the refused tick leaves no trace and never reaches the core.
        if (frm_->CommandRunning()) {
            cbRef_->setChecked(!checked);
            return;
        }
        Run([this, checked] { frm_->cbRefClick(checked); });
    });
    toolsLayout->addWidget(cbRef_);
    // Both slots of counts_ are filled on this page, one per TLabel. SetLabelText and LabelText
    // dereference them without checking for null.
    counts_[static_cast<std::size_t>(TLabel::lbCount1)] = NamedLabel("lbCount1", "", tools);
    toolsLayout->addWidget(counts_[static_cast<std::size_t>(TLabel::lbCount1)]);
    toolsLayout->addStretch();
    upperLayout->addWidget(tools);
    upperLayout->addWidget(GridWithNavigator(
        frm_->mtQBEmp, "wwDBGrid2", false, true,
        Hooks(
            [this](const TField&) {
                // An empty string means the cell is not coloured; any other text is both the
                // colour's trigger and its tooltip.
                return std::string(frm_->wwDBGrid2CalcCellColors(false) ? "Not joined to a Korvex employee" : "");
            },
            [this](std::string_view field) { frm_->wwDBGrid2TitleButtonClick(field); }),
        {"LastName", "FirstName", "ID"}), 1);

    auto* lower = new QWidget(splitter);
    QVBoxLayout* lowerLayout = Column(lower);
    const Strip strip("Panel2", lower);
    QWidget* panel = strip.panel;
    QHBoxLayout* panelLayout = strip.row;
    panelLayout->addWidget(NamedLabel("Label2", "Employee List", panel));
    panelLayout->addStretch();
    QLabel* lbCount2 = NamedLabel("lbCount2", "", panel);
    lbCount2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counts_[static_cast<std::size_t>(TLabel::lbCount2)] = lbCount2;
    panelLayout->addWidget(lbCount2);
    lowerLayout->addWidget(panel);
    lowerLayout->addWidget(GridWithNavigator(
        frm_->mtKXEmp, "wwDBGrid3", false, true,
        Hooks({}, [this](std::string_view field) { frm_->wwDBGrid3TitleButtonClick(field); }),
        {"Last Name", "First Name", "Id"}), 1);
    return page;
}

QWidget* TMainForm::BuildWageTypesPage() {
    auto* page = new QWidget;
    page->setObjectName("tsWageTypes");
    // The wage type grid is editable, selects single cells rather than rows, and has no find box.
    Column(page)->addWidget(GridWithNavigator(frm_->mtQBPay, "wwDBGrid1", true, false, Hooks()));
    return page;
}

QWidget* TMainForm::BuildPayrollPage() {
    auto* page = new QWidget;
    page->setObjectName("tsPayroll");
    QVBoxLayout* layout = Column(page);
    const Strip strip("Panel3", page);
    QWidget* panel = strip.panel;
    QHBoxLayout* panelLayout = strip.row;
    for (const TControl control : {TControl::btnValidate, TControl::btnPost}) {
        panelLayout->addWidget(AddButton(control, new QPushButton(panel)));
    }
    panelLayout->addStretch();
    layout->addWidget(panel);
    // Payroll cells take their yellow colour and tooltip from PayrollCellReason, which returns
    // nothing until start-up has made the validation lists.
    TGridHooks hooks = Hooks([this](const TField& field) { return PayrollCellReason(field); });
    // Whose hours a row holds, from the Korvex list; the payroll table is
    // not changed by it.
    hooks.besideField = "Id";
    hooks.besideTitle = "Name";
    hooks.beside = [this](const TField& id) {
        try {
            // korvexNames_ is created in the constructor before the pages are built, so it exists
            // by the time any grid paints this column.
            return korvexNames_->NameOf(id.AsInteger());
        } catch (const std::exception&) {
            return std::string();  // an Id that is no number names nobody
        }
    };
    layout->addWidget(GridWithNavigator(frm_->mtPay, "wwDBGrid4", true, false, hooks), 1);
    return page;
}

QWidget* TMainForm::BuildSandBoxPage() {
    auto* page = new QWidget;
    page->setObjectName("tsSandBox");
    auto* pages = new QTabWidget(page);
    pages->setObjectName("PageControl2");
    Column(page)->addWidget(pages);
    // The two line boxes are kept for memResults() and memParse(). Each reloads its text whenever
    // its tab comes into view, so switching tabs shows whatever the core has written since.
    memResults_ = new TLineBox(pages);
    memResults_->setObjectName("memResults");
    pages->addTab(memResults_, "Results");
    memParse_ = new TLineBox(pages);
    memParse_->setObjectName("memParse");
    pages->addTab(memParse_, "Parsing");
    return page;
}

}  // namespace kvr::gui
