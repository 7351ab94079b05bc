// The main window's view side: what TfrmQBExp shows, asks and is told.
#include "gui/main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>

#include <chrono>
#include <exception>

#include "quickbooks/session_thread.h"
#include "support/collation.h"
#include "support/ini_file.h"

#include "gui/db_grid.h"
#include "gui/find_box.h"
#include "gui/line_box.h"
#include "gui/qt_text.h"
#include "gui/status_panels.h"

namespace kvr::gui {

TMainForm::TMainForm(const std::string& folder, TfrmQBExp::SessionManagerFactory factory)
    : frm_(std::make_unique<TfrmQBExp>(*this, folder, OnItsOwnThread(std::move(factory)))) {
    setObjectName("frmQBExp");
    korvexNames_ = std::make_unique<TKorvexNames>(frm_->mtKXEmp);
    BuildMenus();
    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName("PageControl1");
    const std::array<QWidget*, 4> pages = {BuildEmployeesPage(), BuildWageTypesPage(), BuildPayrollPage(),
                                           BuildSandBoxPage()};
    for (std::size_t i = 0; i < kAllTabs.size(); ++i) {
        tabIndexes_[kAllTabs[i]] = PageControl1_->addTab(pages[i], ToQt(TabCaption(kAllTabs[i])));
    }
    connect(PageControl1_, &QTabWidget::currentChanged, this, [this](int index) {
        for (const auto& [tab, tabIndex] : tabIndexes_) {
            if (tabIndex == index) Run([this, tab = tab] { frm_->PageControl1Change(tab); });
        }
    });
    setCentralWidget(PageControl1_);
    StatusBar1_ = new TStatusPanels(this);
    setStatusBar(StatusBar1_);
    StatusBar1_->SetOnCancel([this] { cancelled_ = true; });
    SetEmptyHints();
}

TMainForm::~TMainForm() {
    // The grids and the names listen to the tables TfrmQBExp owns: they go first.
    delete PageControl1_;
    korvexNames_.reset();
    frm_.reset();
}

TfrmQBExp::SessionManagerFactory TMainForm::OnItsOwnThread(TfrmQBExp::SessionManagerFactory factory) {
    return [this, factory = std::move(factory)]() -> std::unique_ptr<IQBSessionManager> {
        return std::make_unique<TSessionManagerThread>(factory,
                                                       [this](std::future<void>& finished) { WaitTurning(finished); });
    };
}

void TMainForm::WaitTurning(std::future<void>& finished) {
    // The slice is short enough that the window never seems to stop, long
    // enough that waiting costs next to nothing.
    constexpr auto kSlice = std::chrono::milliseconds(10);
    while (finished.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        frm_->ProcessMessages();
        finished.wait_for(kSlice);
    }
}

void TMainForm::Start() {
    resize(742, 477 + menuBar()->sizeHint().height() + StatusBar1_->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The configuration file keeps no state of its own: reading it here,
    // before start-up opens it, reads what start-up will.
    RestoreWindowLayout(TIniFile(frm_->ExeFolder() + "KVRTime.cfg"), Layout());
    show();
    BeginRun();
    frm_->FormCreate();
    EndRun();
}

TWindowLayout TMainForm::Layout() { return TWindowLayout{this, Splitter1_, grids_}; }

void TMainForm::closeEvent(QCloseEvent* event) {
    // A command that lets the window process events is still working on the
    // tables: closing now would save them half-changed.
    if (frm_->CommandRunning()) {
        event->ignore();
        return;
    }
    // A save that fails must not cost the operator the links and earn codes
    // silently: the operator may try again, close all the same, or stay.
    for (std::vector<std::string> failures; !(failures = frm_->SaveOnClose()).empty();) {
        const TCloseAnswer answer = modal_.AskAfterFailedSave(failures);
        if (answer == TCloseAnswer::CloseWithoutSaving) break;
        if (answer == TCloseAnswer::Cancel) {
            event->ignore();
            return;
        }
    }
    if (frm_->fIni) {
        try {
            SaveWindowLayout(*frm_->fIni, Layout());
        } catch (const std::exception&) {
            // The layout is a convenience; a configuration file that cannot
            // be written has already said so when it mattered.
        }
    }
    event->accept();
}

void TMainForm::Run(const std::function<void()>& action) {
    // A click that arrives while another command runs is refused by the
    // core; it must not end the running command's lock or cancel.
    const bool outermost = !frm_->CommandRunning();
    if (outermost) BeginRun();
    try {
        action();
    } catch (const std::exception& e) {
        SetBusyPointer(false);
        ShowException(e.what());
    }
    if (outermost) EndRun();
}

void TMainForm::BeginRun() {
    turnsAsked_ = 0;
    cancellable_ = false;
    cancelled_ = false;
}

void TMainForm::EndRun() {
    StatusBar1_->ShowCancel(false);
    cancellable_ = false;
    LockControls(false);
    RepaintGrids();
}

void TMainForm::LockControls(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    for (const auto& [control, widget] : controls_) ApplyEnabled(control);
    cbRef_->setEnabled(!locked);
}

void TMainForm::ApplyEnabled(TControl control) {
    const ControlWidget& widget = controls_.at(control);
    const bool enabled = enabled_.at(control) && !locked_;
    if (widget.action) widget.action->setEnabled(enabled);
    if (widget.button) widget.button->setEnabled(enabled);
}

bool TMainForm::CancelRequested() {
    if (!cancellable_) {
        cancellable_ = true;
        StatusBar1_->ShowCancel(true);
    }
    return cancelled_;
}

void TMainForm::RepaintGrids() {
    for (const auto& [name, grid] : grids_) grid->viewport()->update();
}

std::string TMainForm::PayrollCellReason(const TField& field) const {
    // The lists exist from start-up on; nothing is invalid before.
    if (!frm_->fInvEmps || !frm_->fInvCodes || !frm_->wwDBGrid4CalcCellColors(field, false)) return {};
    const bool employee = SameText(field.FieldName(), "ID");
    const std::string listed = employee ? reasons_.Employee(field.AsString()) : reasons_.Code(field.AsString());
    if (!listed.empty()) return listed;
    return employee ? "Employee Id not found in QuickBooks" : "Pay code given to no wage type";
}

void TMainForm::SetEmptyHints() {
    const auto companyFirst = [this](const QString& then) {
        return [this, then] {
            return frm_->fCompFileName.empty()
                       ? QString("No QuickBooks company file is open.\nChoose File > Open Quick Books file first.")
                       : then;
        };
    };
    grids_.at("wwDBGrid2")->SetEmptyHint(
        companyFirst("No QuickBooks employees yet.\nChoose Quick Books > Load New Employees from QB."));
    grids_.at("wwDBGrid1")->SetEmptyHint(
        companyFirst("No wage types yet.\nChoose Quick Books > Load New Wage Types from QB."));
    grids_.at("wwDBGrid3")->SetEmptyHint(
        [] { return QString("No Korvex employee list yet.\nChoose ZQT > Open Employee file."); });
    grids_.at("wwDBGrid4")->SetEmptyHint(
        [] { return QString("No payroll is open.\nChoose File > Open Payroll File (Ctrl+O)."); });
}

void TMainForm::FocusFind() {
    if (ActiveTab() != TTab::Employees) PageControl1_->setCurrentIndex(tabIndexes_.at(TTab::Employees));
    if (ActiveTab() != TTab::Employees) return;
    // The lower grid's box when the operator works there, else the upper's.
    const QWidget* focused = QApplication::focusWidget();
    const bool lower = focused && (focused == grids_.at("wwDBGrid3") || focused == findBoxes_.at("wwDBGrid3"));
    TFindBox* box = findBoxes_.at(lower ? "wwDBGrid3" : "wwDBGrid2");
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
}

void TMainForm::AboutKVRTime() {
    const std::string text = std::string("KVRTime ") + KVR_VERSION +
                             "\nPayroll Transfer for QUICK BOOKS: worked hours from Korvex into QuickBooks Desktop."
                             "\n\nBuilt with Qt " QT_VERSION_STR ", running on Qt " +
                             qVersion() +
                             ".\n\nKVRTime is licensed to its user under the licence agreement it was delivered "
                             "with.\nQt is used under the GNU Lesser General Public License, version 3 (LGPL-3.0); "
                             "its source and licence are at https://www.qt.io/licensing.";
    MessageBox(text, TMessageKind::Information);
}

void TMainForm::RunControl(TControl control) {
    TfrmQBExp& frm = *frm_;
    switch (control) {
        case TControl::OpenPayroll1: return Run([&] { frm.OpenPayroll1Click(); });
        case TControl::mnuOpen: return Run([&] { frm.mnuOpenClick(); });
        case TControl::Exit1: close(); return;
        case TControl::LoadEmployeeList1: return Run([&] { frm.LoadEmployeeList1Click(); });
        case TControl::LoadWageTypes1: return Run([&] { frm.LoadWageTypes1Click(); });
        case TControl::ReloadQBEmployees1: return Run([&] { frm.ReloadQBEmployees1Click(); });
        case TControl::LoadEmployeeFile1: return Run([&] { frm.LoadEmployeeFile1Click(); });
        case TControl::SaveEmployeeFile1: return Run([&] { frm.SaveEmployeeFile1Click(); });
        case TControl::OpenEmployeefile1: return Run([&] { frm.OpenEmployeefile1Click(); });
        case TControl::Synchronize1: return Run([&] { frm.Synchronize1Click(); });
        case TControl::ValidatePayroll1:
        case TControl::btnValidate: return Run([&] { frm.ValidatePayroll1Click(); });
        case TControl::PostPayrolltoQB1: return Run([&] { frm.PostPayrolltoQB1Click(); });
        case TControl::ToolButton1: return Run([&] { frm.ToolButton1Click(); });
        case TControl::ToolButton2: return Run([&] { frm.ToolButton2Click(); });
        case TControl::ToolButton4: return Run([&] { frm.ToolButton4Click(); });
        case TControl::btnPost: return Run([&] { frm.btnPostClick(); });
        case TControl::TestConnection1: return Run([&] { frm.TestConnection1Click(); });
        case TControl::CheckPayrollWithQB1: return Run([&] { frm.CheckPayrollWithQB1Click(); });
        case TControl::UndoLastPosting1: return Run([&] { frm.UndoLastPosting1Click(); });
    }
}

TGridHooks TMainForm::Hooks(std::function<std::string(const TField&)> yellow,
                            std::function<void(std::string_view)> titleClick) {
    return TGridHooks{std::move(yellow), std::move(titleClick),
                      [this](const std::string& text) { ShowException(text); },
                      [this] { return !frm_->CommandRunning(); }};
}

// ---- IMessageBoxes

bool TMainForm::MessageBox(const std::string& text, TMessageKind kind) { return modal_.MessageBox(text, kind); }

void TMainForm::ShowException(const std::string& text) { modal_.ShowException(text); }

// ---- IMainView

void TMainForm::SetPanelText(int panel, const std::string& text) { StatusBar1_->SetPanelText(panel, text); }

std::string TMainForm::PanelText(int panel) const { return StatusBar1_->PanelText(panel); }

void TMainForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    setWindowTitle(ToQt(caption));
}

void TMainForm::SetActiveTab(TTab tab) {
    // Only the operator's own tab changes run PageControl1Change.
    const QSignalBlocker quiet(PageControl1_);
    PageControl1_->setCurrentIndex(tabIndexes_.at(tab));
}

TTab TMainForm::ActiveTab() const {
    for (const auto& [tab, index] : tabIndexes_) {
        if (index == PageControl1_->currentIndex()) return tab;
    }
    return TTab::Employees;
}

void TMainForm::SetTabVisible(TTab tab, bool visible) { PageControl1_->setTabVisible(tabIndexes_.at(tab), visible); }

void TMainForm::SetEnabled(TControl control, bool enabled) {
    enabled_.at(control) = enabled;
    ApplyEnabled(control);
}

bool TMainForm::Enabled(TControl control) const { return enabled_.at(control); }

void TMainForm::SetLabelText(TLabel label, const std::string& text) {
    counts_.at(static_cast<std::size_t>(label))->setText(ToQt(text));
}

std::string TMainForm::LabelText(TLabel label) const {
    return FromQt(counts_.at(static_cast<std::size_t>(label))->text());
}

void TMainForm::SetShowUnlinkedOnly(bool checked) { cbRef_->setChecked(checked); }

bool TMainForm::ShowUnlinkedOnly() const { return cbRef_->isChecked(); }

void TMainForm::SetBusyPointer(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void TMainForm::ProcessMessages() {
    if (frm_->CommandRunning()) LockControls(true);
    // A long run asks at every row, tens of thousands of times, and a turn
    // costs more than many rows: past its first rows a run gets a turn every
    // few milliseconds, which keeps the window as lively.
    constexpr int kTurnsAtEveryCall = 256;
    constexpr qint64 kTurnIntervalMs = 4;
    if (++turnsAsked_ > kTurnsAtEveryCall && sinceTurn_.isValid() && sinceTurn_.elapsed() < kTurnIntervalMs) return;
    QCoreApplication::processEvents();
    sinceTurn_.start();
}

void TMainForm::ShowRowProgress(int row, int rows) {
    StatusBar1_->ShowRowProgress(row, rows);
    if (rows <= 0) {
        StatusBar1_->ShowCancel(false);
        return;
    }
    // A run that does not let the window take events (an import reading its
    // records) still shows its rows: timers and painting go on, but not the
    // operator's input, which could start a command inside this one.
    if (StatusBar1_->ShowingDue()) {
        if (frm_->CommandRunning()) LockControls(true);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

std::optional<std::string> TMainForm::ExecuteOpenDialog() { return modal_.ExecuteOpenDialog(openDialog_); }

std::optional<std::string> TMainForm::ExecuteSaveDialog(const std::string& proposedName) {
    return modal_.ExecuteSaveDialog(saveDialog_, proposedName);
}

void TMainForm::ShowReport(const std::vector<std::string>& lines, TReportKind kind,
                           const std::optional<TPostingCounts>& counts) {
    // Validation has ended: its yellow cells show behind its report.
    if (kind == TReportKind::Validation) reasons_.Take(lines);
    RepaintGrids();
    modal_.ShowReport(lines, kind, counts);
}

XmlLines& TMainForm::memResults() { return memResults_->Lines(); }

XmlLines& TMainForm::memParse() { return memParse_->Lines(); }

}  // namespace kvr::gui
