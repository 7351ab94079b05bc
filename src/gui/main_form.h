// The program's main window on the screen: the Qt face of TfrmQBExp. It
// builds the menus, tabs, grids, navigators and status bar, shows what the
// main window tells its view, and hands every menu click, button, tab change,
// title click and check box change to TfrmQBExp.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>

#include <array>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "gui/grid_hooks.h"
#include "gui/korvex_names.h"
#include "gui/modal_seam.h"
#include "gui/validation_lists.h"
#include "gui/window_layout.h"
#include "shell/main_view.h"
#include "shell/main_window.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class QSplitter;
class QTabWidget;

namespace kvr::gui {

class TDBGrid;
class TFindBox;
class TLineBox;
class TStatusPanels;

class TMainForm : public QMainWindow, public IMainView {
    Q_OBJECT

public:
    // folder holds the configuration, the log and the caches.
    explicit TMainForm(const std::string& folder,
                       TfrmQBExp::SessionManagerFactory factory = CoQBSessionManager);
    ~TMainForm() override;

    // Puts the window where it was last (or centres it), shows it and runs
    // start-up.
    void Start();
    TfrmQBExp& Form() const { return *frm_; }
    // Message boxes, file dialogs and reports; tests script it.
    TModalSeam& Modal() { return modal_; }

    // ---- IMessageBoxes
    bool MessageBox(const std::string& text, TMessageKind kind) override;
    void ShowException(const std::string& text) override;

    // ---- IMainView
    void SetPanelText(int panel, const std::string& text) override;
    std::string PanelText(int panel) const override;
    void SetCaption(const std::string& caption) override;
    std::string Caption() const override { return caption_; }
    void SetActiveTab(TTab tab) override;
    TTab ActiveTab() const override;
    void SetTabVisible(TTab tab, bool visible) override;
    void SetEnabled(TControl control, bool enabled) override;
    bool Enabled(TControl control) const override;
    void SetLabelText(TLabel label, const std::string& text) override;
    std::string LabelText(TLabel label) const override;
    void SetShowUnlinkedOnly(bool checked) override;
    bool ShowUnlinkedOnly() const override;
    void SetBusyPointer(bool busy) override;
    void ProcessMessages() override;
    void ShowRowProgress(int row, int rows) override;
    bool CancelRequested() override;
    TDialogState& OpenDialog() override { return openDialog_; }
    TDialogState& SaveDialog() override { return saveDialog_; }
    std::optional<std::string> ExecuteOpenDialog() override;
    std::optional<std::string> ExecuteSaveDialog(const std::string& proposedName) override;
    void ShowReport(const std::vector<std::string>& lines, TReportKind kind,
                    const std::optional<TPostingCounts>& counts) override;
    XmlLines& memResults() override;
    XmlLines& memParse() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A menu item or a button: whichever the control is.
    struct ControlWidget {
        QAction* action = nullptr;
        QAbstractButton* button = nullptr;
    };
    // The session managers factory makes, each served from a thread of its
    // own while the window waits turning its event loop.
    TfrmQBExp::SessionManagerFactory OnItsOwnThread(TfrmQBExp::SessionManagerFactory factory);
    void WaitTurning(std::future<void>& finished);
    void BuildMenus();
    QWidget* BuildEmployeesPage();
    QWidget* BuildWageTypesPage();
    QWidget* BuildPayrollPage();
    QWidget* BuildSandBoxPage();
    QAbstractButton* AddButton(TControl control, QAbstractButton* button);
    // Runs what the operator's click, tick or tab change asks of TfrmQBExp;
    // an error is shown as the application's default error display.
    void Run(const std::function<void()>& action);
    void RunControl(TControl control);
    // While a command runs and lets the window take events, the controls it
    // would refuse look disabled; what the core enabled comes back after.
    void LockControls(bool locked);
    void ApplyEnabled(TControl control);
    // The window's part before and after every command the operator starts.
    void BeginRun();
    void EndRun();
    TGridHooks Hooks(std::function<std::string(const TField&)> yellow = {},
                     std::function<void(std::string_view)> titleClick = {});
    // The grid with its navigator above it, and a find box over the fields
    // findFields when there are any.
    QWidget* GridWithNavigator(TMemTable& table, const char* name, bool editable, bool rowSelect,
                               const TGridHooks& hooks, std::vector<std::string> findFields = {});
    // Why a payroll cell is yellow, for its tooltip.
    std::string PayrollCellReason(const TField& field) const;
    // What each empty grid tells the operator to do first.
    void SetEmptyHints();
    // Repaints the grids, whose colours may change without their tables.
    void RepaintGrids();
    // Ctrl+F: the find box over the employee grid the operator works in.
    void FocusFind();
    void AboutKVRTime();
    TWindowLayout Layout();

    TModalSeam modal_{this};
    std::string caption_;
    TDialogState openDialog_, saveDialog_;
    bool busy_ = false;
    // How often the running command asked for a turn, and since the last.
    int turnsAsked_ = 0;
    QElapsedTimer sinceTurn_;
    // What the core enabled, whatever the lock shows.
    std::map<TControl, bool> enabled_;
    bool locked_ = false;
    // The run asked whether to stop (so it can), and whether it should.
    bool cancellable_ = false;
    bool cancelled_ = false;

    QTabWidget* PageControl1_ = nullptr;
    TStatusPanels* StatusBar1_ = nullptr;
    std::map<TControl, ControlWidget> controls_;
    std::array<QLabel*, 2> counts_{};
    QCheckBox* cbRef_ = nullptr;
    TLineBox* memResults_ = nullptr;
    TLineBox* memParse_ = nullptr;
    QSplitter* Splitter1_ = nullptr;
    std::map<std::string, TDBGrid*> grids_;
    std::map<std::string, TFindBox*> findBoxes_;
    // Why the last validation listed each Id and code.
    TInvalidReasons reasons_;
    // The payroll grid's names beside "Id"; made once frm_ is.
    std::unique_ptr<TKorvexNames> korvexNames_;
    std::map<TTab, int> tabIndexes_;
    // Last: its constructor already shows the first caption through this view.
    std::unique_ptr<TfrmQBExp> frm_;
};

}  // namespace kvr::gui
