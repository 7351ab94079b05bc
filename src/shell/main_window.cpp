// The main window: ownership, start-up and shutdown, status reporting,
// caption and enabling, and the commands' entry points.
#include "shell/main_window.h"

#include <exception>
#include <memory>
#include <utility>

#include "payroll/payroll_grid.h"
#include "payroll/payroll_qb_check.h"
#include "payroll/posting_journal_format.h"
#include "payroll/undo_posting.h"
#include "quickbooks/exchange/connection_test.h"
#include "quickbooks/exchange/qb_error_hints.h"
#include "support/errors.h"
#include "support/file_io.h"
#include "support/independent_steps.h"
#include "support/program_settings.h"
#include "tables/cache_file.h"
#include "tables/load_memory_table.h"
#include "tables/schemas.h"
#include "tables/table_snapshot.h"

namespace kvr {

namespace {

// More messages than this in one load are counted into one.
constexpr int kRowMessagesPerLoad = 10;

// The file-name part of a path, after the last folder separator of either kind.
std::string FileNamePart(const std::string& path) {
    // Either separator counts. For example, "C:\Books/co.qbw" gives "co.qbw", and a path without
    // one is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The window's table's own layout: what a file without definitions is read
// onto, and what a load that fails leaves the table with when it had none.
TableLayout LayoutOf(const TfrmQBExp& window, const TMemTable& target) {
    // Tables are matched by address, so only the window's own tables have a layout and any other
    // table gets an empty one. The payroll layout is built with the same argument LoadPayroll uses
    // to empty its grid.
    if (&target == &window.mtPay) return [](TMemTable& table) { CreatePayrollTable(table, 1); };
    if (&target == &window.mtQBEmp) return CreateQBEmployeeTable;
    if (&target == &window.mtQBPay) return CreateQBWageTable;
    if (&target == &window.mtKXEmp) return CreateTimeSystemEmployeeTable;
    return {};
}

// A table read at start-up is put in index order and shown before the next
// step starts.
void LoadTableAtStart(TfrmQBExp& window, const std::string& fileName, TMemTable& target) {
    window.LoadMemoryTable(fileName, target);
    // The indexes are rebuilt after each load, so the next start-up step sees the rows in order.
    target.UpdateIndexes();
    window.ProcessMessages();
}

}  // namespace

TfrmQBExp::TfrmQBExp(IMainView& view, std::string exeFolder, SessionManagerFactory factory, TLog::Clock clock)
    : view_(view), exeFolder_(std::move(exeFolder)), sessionFactory_(std::move(factory)), clock_(std::move(clock)) {
    // A separator is added only when one is missing. For example, "C:\App" becomes "C:\App/", and
    // InExeFolder("KVRTime.cfg") then gives "C:\App/KVRTime.cfg". An empty folder stays empty.
    if (!exeFolder_.empty() && exeFolder_.back() != '/' && exeFolder_.back() != '\\') exeFolder_ += '/';
    mtPay.DefaultFormat = TableFormat::Binary;
    mtQBEmp.DefaultFormat = TableFormat::Binary;
    mtQBPay.DefaultFormat = TableFormat::Binary;
    // Only the time-system employee table reads CSV by default; all the others read binary.
    mtKXEmp.DefaultFormat = TableFormat::Csv;
    mtDummy.DefaultFormat = TableFormat::Binary;
    // The hooks are attached once, here, so every later post to these tables marks them for
    // saving.
    HookTables();
    view_.SetCaption("Payroll Transfer for QUICK BOOKS (Rev 5)");
}

// FormDestroy guards itself, so calling it here after an earlier explicit call does nothing.
TfrmQBExp::~TfrmQBExp() { FormDestroy(); }

void TfrmQBExp::HookTables() {
    mtQBEmp.AfterPost.Add([this](TMemTable&) { fEmpModified = true; });
    // Each post to the QuickBooks employee table marks the employee cache to be saved on close.
    HookQBEmployeeFilter(mtQBEmp);
    mtQBPay.AfterPost.Add([this](TMemTable&) { fEarnCodesModified = true; });
}

std::string TfrmQBExp::InExeFolder(std::string_view name) const { return exeFolder_ + std::string(name); }

// ---- commands

void TfrmQBExp::RunCommand(const std::function<void()>& body) {
    // A command that arrives while another lets the window process events
    // would work on half-changed tables: it is refused.
    if (commandDepth_ > 0 && inEventLoop_) return;
    // Only the outermost command shows an error box. A command run from inside another rethrows to
    // it.
    const bool outermost = commandDepth_ == 0;
    // The flag is cleared while the body runs, so a command the body calls directly is accepted.
    // Only commands that arrive through ProcessMessages find the flag set and are refused.
    const bool savedInEventLoop = std::exchange(inEventLoop_, false);
    ++commandDepth_;
    try {
        body();
    } catch (const std::exception& e) {
        --commandDepth_;
        inEventLoop_ = savedInEventLoop;
        if (!outermost) throw;
        // The busy pointer is cleared before the box appears, because the command may have set it
        // and never reached its own reset.
        view_.SetBusyPointer(false);
        view_.ShowException(ErrorBoxText(e));
        return;
    }
    --commandDepth_;
    inEventLoop_ = savedInEventLoop;
}

// ---- status reporting

void TfrmQBExp::ShowOperation(const std::string& text) {
    // Progress and detail belong to the previous operation, so both are blanked before the new
    // name appears.
    ShowProgress("");
    ShowDetail("");
    view_.SetPanelText(0, "Operation:" + text);
    ProcessMessages();
}

void TfrmQBExp::ShowProgress(const std::string& text) {
    view_.SetPanelText(1, text);
    ProcessMessages();
}

void TfrmQBExp::ShowDetail(const std::string& text) {
    view_.SetPanelText(2, text);
    ProcessMessages();
}

void TfrmQBExp::ProcessMessages() {
    // The flag is set only while the view handles pending events and is put back even when that
    // throws. RunCommand relies on it to refuse commands that arrive during this window.
    const bool saved = std::exchange(inEventLoop_, true);
    try {
        view_.ProcessMessages();
    } catch (...) {
        inEventLoop_ = saved;
        throw;
    }
    inEventLoop_ = saved;
}

void TfrmQBExp::ShowRowProgress(int row, int rows) { view_.ShowRowProgress(row, rows); }

std::string TfrmQBExp::BuildCaption() const {
    // Only the file name is shown, so an empty company name gives "[]".
    return "Payroll Transfer for QUICK BOOKS [" + FileNamePart(fCompFileName) + "] ver 2.0  (Rev 5)";
}

void TfrmQBExp::UpdateLinkButtons() {
    // The three link buttons change only while the Employees tab is showing. Synchronize changes
    // on every tab and needs rows in both employee tables.
    if (view_.ActiveTab() == TTab::Employees) {
        view_.SetEnabled(TControl::ToolButton1, fKXEmpLoaded);
        view_.SetEnabled(TControl::ToolButton2, fKXEmpLoaded);
        // Unlink needs a current QuickBooks employee whose link id is above zero.
        view_.SetEnabled(TControl::ToolButton4, mtQBEmp.Active() && QBEmployeeLinkId(mtQBEmp) > 0);
    }
    view_.SetEnabled(TControl::Synchronize1, mtQBEmp.Active() && mtKXEmp.Active() && mtQBEmp.RecordCount() > 0 &&
                                                 mtKXEmp.RecordCount() > 0);
}

void TfrmQBExp::PageControl1Change(TTab tab) {
    view_.SetActiveTab(tab);
    UpdateLinkButtons();
}

std::string TfrmQBExp::ReadSpecial(std::string_view key) const {
    // Without a configuration, reads give an empty string and WriteSpecial does nothing.
    return fIni ? fIni->ReadString(kSpecialSection, key, "") : std::string();
}

void TfrmQBExp::WriteSpecial(std::string_view key, std::string_view value) {
    if (fIni) fIni->WriteString(kSpecialSection, key, value);
}

// ---- start-up and shutdown

void TfrmQBExp::FormCreate() {
    // The depth stays raised until the end of start-up. Events handled during its ProcessMessages
    // calls find inEventLoop_ set and are refused.
    ++commandDepth_;  // events that arrive while starting up start no command
    // A session manager that cannot be created does not stop the program:
    // it opens with its files, and every exchange reports the failure.
    SDKApp = std::make_unique<TSessionManagerSlot>(sessionFactory_);
    fIni = std::make_unique<TIniFile>(InExeFolder("KVRTime.cfg"));
    fInvEmps = std::make_unique<TDataList>();
    fInvCodes = std::make_unique<TDataList>();
    // Table utility errors go straight to an error box.
    fU_Table = std::make_unique<TU_Table>([this](const std::string& text) { view_.ShowError(text); });
    fU_Time = std::make_unique<TU_Time>();
    fLog = std::make_unique<TLog>(InExeFolder("KorvexQB.log"), clock_);

    // The settings are copied into fields once. Changing the configuration later has no effect
    // until the next start.
    const TProgramSettings settings = ReadProgramSettings(*fIni, exeFolder_);
    fnQBEarn = settings.earnCodeFile;
    fnQBEmp = settings.qbEmployeeFile;
    fnKXEmp = settings.kxEmployeeFile;
    fnPayroll = settings.payrollFile;
    fNoTables = settings.noTables;
    FlagTMarlo = settings.tMarlo;
    FlagUSEdition = settings.usEdition;
    // A configuration that is there but refused (a pipe, a device, a file
    // far too large) starts the program with the defaults, and says so.
    if (const std::string refusal = fIni->ReadRefusal(); !refusal.empty()) view_.ShowError(refusal);

    // Each step below that fails is shown and start-up goes on with the
    // next, so that one damaged file never keeps the program from starting.
    const TIndependentSteps step([this](const std::exception& e) {
        view_.SetBusyPointer(false);
        view_.ShowException(ErrorBoxText(e));
    });
    // With fNoTables set, the empty tables are not built, and the later loads depend on their
    // files for definitions.
    step([this] {
        if (fNoTables) return;
        CreatePayrollTable(mtPay, 0);
        CreateQBEmployeeTable(mtQBEmp);
        CreateQBWageTable(mtQBPay);
    });
    // The remembered company file is read before the earn codes, so the caption and the employee
    // step below can use it.
    fCompFileName = ReadSpecial("QBCompany");
    step([this] {
        if (!FileExists(fnQBEarn)) return;
        LoadTableAtStart(*this, fnQBEarn, mtQBPay);
        // The highest wage id is recomputed from the loaded rows so that new wage items get fresh
        // ids.
        UpdatePIDMax();
    });

    view_.SetTabVisible(TTab::SandBox, false);
    view_.SetActiveTab(TTab::Employees);
    // A remembered company file that no longer exists is forgotten for this run only. The caption
    // then shows empty brackets, and no import from QuickBooks runs at start-up. The configuration
    // keeps the old name.
    const bool companyExists = !fCompFileName.empty() && FileExists(fCompFileName);
    if (!companyExists) fCompFileName.clear();
    view_.SetCaption(BuildCaption());

    step([this, companyExists] {
        // The cached employee file wins. Employees are fetched from QuickBooks only when there is
        // no cache and the company file exists.
        if (FileExists(fnQBEmp)) {
            LoadTableAtStart(*this, fnQBEmp, mtQBEmp);
            if (mtQBEmp.Active()) mtQBEmp.First();
        } else if (companyExists) {
            LoadQBEmployees();
        }
    });
    // The label is set outside the step, so it shows whatever the table holds even after that step
    // failed.
    view_.SetLabelText(TLabel::lbCount1, EmployeeCountText(mtQBEmp));

    step([this] {
        if (!FileExists(fnKXEmp)) return;
        mtDummy.Close();
        // The scratch table is closed and switched to CSV before the time-system file loads
        // through it, and it stays CSV afterwards.
        mtDummy.DefaultFormat = TableFormat::Csv;
        LoadTableAtStart(*this, fnKXEmp, mtKXEmp);
        // This flag enables Link and Auto Link, and it needs at least one row, not just an open
        // table.
        fKXEmpLoaded = mtKXEmp.Active() && mtKXEmp.RecordCount() > 0;
        view_.SetLabelText(TLabel::lbCount2, TimeSystemCountText(mtKXEmp));
    });
    step([this] {
        if (FileExists(fnPayroll)) LoadPayroll(fnPayroll);
    });
    step([this] {
        // Relinking runs last, after both employee tables and the payroll are in place.
        if (FlagTMarlo) RelinkTMarloEmployees();
    });
    // Whatever start-up posted is not counted as an operator change, so closing right away writes
    // neither cache.
    fEarnCodesModified = false;
    fEmpModified = false;
    --commandDepth_;
}

void TfrmQBExp::FormClose() {
    // All saves run before any message appears, so a failure box cannot come between two saves.
    const std::vector<std::string> failures = SaveOnClose();
    ++commandDepth_;
    for (const std::string& text : failures) view_.ShowException(text);
    --commandDepth_;
}

std::vector<std::string> TfrmQBExp::SaveOnClose() {
    ++commandDepth_;
    std::vector<std::string> failures;
    // Each save is tried whatever happened to the one before it.
    const TIndependentSteps step([&failures](const std::exception& e) { failures.push_back(e.what()); });
    // Posting a pending edit fires AfterPost, which sets the modified flag, so the save step right
    // after it writes that edit too. For example, an employee left in Edit is posted, fEmpModified
    // becomes true, and SaveQBEmployees runs.
    step([this] { PostIfEditing(mtQBPay); });
    step([this] {
        if (fEarnCodesModified) SaveEarnCodes(fnQBEarn);
    });
    step([this] { PostIfEditing(mtQBEmp); });
    step([this] {
        if (fEmpModified) SaveQBEmployees(fnQBEmp);
    });
    --commandDepth_;
    return failures;
}

void TfrmQBExp::FormDestroy() {
    // The guard makes a second call, including the one from the destructor, do nothing.
    if (destroyed_) return;
    destroyed_ = true;
    fIni.reset();
    if (fInvEmps) fInvEmps->ClearAll();
    if (fInvCodes) fInvCodes->ClearAll();
    fInvEmps.reset();
    fInvCodes.reset();
    // The closing line is written while the log still exists, just before it is released.
    if (fLog) fLog->LogError("******Program Closed*****");
    fLog.reset();
    fU_Table.reset();
    fU_Time.reset();
}

// ---- table files

void TfrmQBExp::ShowLoadMessage(const std::string& text) { view_.ShowError(text); }

bool TfrmQBExp::LoadMemoryTable(const std::string& fileName, TMemTable& target, std::optional<TableFormat> format) {
    // The loader reports through the window: messages go to error boxes, events are processed
    // between rows, and progress goes to the view. The layout is used for files that carry no
    // definitions.
    return kvr::LoadMemoryTable(fileName, target,
                         TableLoader{mtDummy, *fU_Table, [this](const std::string& text) { ShowLoadMessage(text); },
                                     [this] { ProcessMessages(); }, kRowMessagesPerLoad,
                                     [this](int row, int rows) { ShowRowProgress(row, rows); }},
                         format, LayoutOf(*this, target));
}

void TfrmQBExp::SaveEarnCodes(const std::string& path) {
    // The flag clears only when the save reports success, so a failed save is tried again at
    // close.
    if (SaveCacheFile(mtQBPay, path, *fIni, kEarnCodePathKey)) fEarnCodesModified = false;
}

void TfrmQBExp::SaveQBEmployees(const std::string& path) {
    if (SaveCacheFile(mtQBEmp, path, *fIni, kEmployeePathKey)) fEmpModified = false;
}

void TfrmQBExp::PostIfEditing(TMemTable& table) {
    // Only a table in Edit or Insert is posted; a table that is browsing is left alone.
    if (table.State() == TDataSetState::Edit || table.State() == TDataSetState::Insert) table.Post();
}

void TfrmQBExp::LoadEmployeeFile1Click() {
    RunCommand([this] {
        const std::optional<std::string> chosen = ChooseFile("Employee File|*.bin");
        if (!chosen) return;

        // A file that cannot be read must not cost the operator the employees
        // and links held now: what the table held comes back, and closing
        // then writes nothing new over the cache.
        const TTableSnapshot held(mtQBEmp);
        const bool heldModified = fEmpModified;

        mtQBEmp.Close();
        mtQBEmp.EmptyTable();
        // The field definitions are cleared too, so the file's own definitions take effect.
        mtQBEmp.FieldDefs.Clear();
        if (!LoadMemoryTable(*chosen, mtQBEmp, TableFormat::Binary)) {
            held.Restore();
            fEmpModified = heldModified;
        }
        // These steps run after either outcome, so the grid, tab and count reflect whatever the
        // table now holds.
        mtQBEmp.UpdateIndexes();
        if (mtQBEmp.Active()) mtQBEmp.First();
        view_.SetActiveTab(TTab::Employees);
        view_.SetLabelText(TLabel::lbCount1, EmployeeCountText(mtQBEmp));
        ProcessMessages();
        UpdatePIDMax();
    });
}

void TfrmQBExp::SaveEmployeeFile1Click() {
    RunCommand([this] {
        view_.SaveDialog().Filter = "Employee File|*.bin";
        // The proposed name is only a suggestion; a cancel returns before any status is shown.
        const std::optional<std::string> chosen = view_.ExecuteSaveDialog("qbEmp.bin");
        if (!chosen) return;
        ShowOperation("Save Employee File");
        SaveQBEmployees(*chosen);
        ShowProgress("Complete");
    });
}

// ---- company file

void TfrmQBExp::mnuOpenClick() {
    RunCommand([this] {
        TDialogState& dialog = view_.OpenDialog();
        // The dialog starts in the remembered company file only on its first use; later uses keep
        // what the dialog itself left.
        if (dialog.InitialDir.empty()) dialog.InitialDir = ReadSpecial("QBCompany");
        const std::optional<std::string> chosen = view_.ExecuteOpenDialog();
        if (!chosen) return;
        // The choice is kept in memory and in the configuration at once, without checking that the
        // file exists.
        fCompFileName = *chosen;
        WriteSpecial("QBCompany", *chosen);
        view_.SetCaption(BuildCaption());
    });
}

// ---- employee list views

std::optional<std::string> TfrmQBExp::ChooseFile(std::string_view filter) {
    // The filter is swapped for this one dialog and put back whether the operator chose or
    // cancelled. For example, "Employee File|*.bin" replaces the previous filter and the previous
    // one returns afterwards.
    const std::string previous = std::exchange(view_.OpenDialog().Filter, std::string(filter));
    const std::optional<std::string> chosen = view_.ExecuteOpenDialog();
    view_.OpenDialog().Filter = previous;
    return chosen;
}

void TfrmQBExp::cbRefClick(bool checked) {
    view_.SetShowUnlinkedOnly(checked);
    // The count label comes from the filtered view, so it matches what the grid shows.
    view_.SetLabelText(TLabel::lbCount1, kvr::cbRefClick(mtQBEmp, checked));
}

void TfrmQBExp::OpenEmployeefile1Click() {
    RunCommand([this] {
        // The shared code gets loaders and callbacks bound to this window, so it updates the
        // second count, the tab and the link buttons without knowing the view.
        kvr::OpenEmployeefile1Click(EmployeeLists{
            *this, mtKXEmp, fIni.get(), fKXEmpLoaded, [this](std::string_view filter) { return ChooseFile(filter); },
            [this](const std::string& file, TMemTable& target, TableFormat format) {
                return LoadMemoryTable(file, target, format);
            },
            [this](const std::string& count) { view_.SetLabelText(TLabel::lbCount2, count); },
            [this] { view_.SetActiveTab(TTab::Employees); }, [this] { UpdateLinkButtons(); }});
    });
}

EmployeeLinking TfrmQBExp::Linking() {
    // A fresh bundle is made for each command, pointing at the window's current tables and flags.
    return EmployeeLinking{*this, view_, mtQBEmp, mtKXEmp, FlagTMarlo, &linkButtons_,
                           [this](bool busy) { view_.SetBusyPointer(busy); }};
}

void TfrmQBExp::ToolButton1Click() {
    RunCommand([this] { kvr::ToolButton1Click(Linking()); });
}

void TfrmQBExp::ToolButton2Click() {
    RunCommand([this] { AutoLinkEmployees(Linking()); });
}

void TfrmQBExp::Synchronize1Click() { ToolButton2Click(); }

void TfrmQBExp::ToolButton4Click() {
    RunCommand([this] { kvr::ToolButton4Click(Linking()); });
}

void TfrmQBExp::wwDBGrid2TitleButtonClick(std::string_view fieldName) {
    kvr::wwDBGrid2TitleButtonClick(mtQBEmp, fieldName);
}

void TfrmQBExp::wwDBGrid3TitleButtonClick(std::string_view fieldName) {
    kvr::wwDBGrid3TitleButtonClick(mtKXEmp, fieldName);
}

bool TfrmQBExp::wwDBGrid2CalcCellColors(bool highlight) const {
    return kvr::wwDBGrid2CalcCellColors(mtQBEmp, highlight);
}

bool TfrmQBExp::wwDBGrid4CalcCellColors(const TField& field, bool highlight) const {
    return kvr::wwDBGrid4CalcCellColors(field, highlight, *fInvEmps, *fInvCodes);
}

void TfrmQBExp::ClearShowUnlinkedOnly() {
    // Unticking the box runs its handler; a box that is clear stays quiet.
    if (view_.ShowUnlinkedOnly()) cbRefClick(false);
}

// ---- payroll

bool TfrmQBExp::LoadPayroll(const std::string& fileName) {
    const bool loaded = LoadMemoryTable(fileName, mtPay);
    // The window shows the rows before the grid is prepared for them.
    ProcessMessages();
    // The name is kept even when the load fails, so the next Open starts from it.
    fnPayroll = fileName;
    // The rows of a file that did not load must not be posted, nor the rows
    // held before be posted and archived under its name: the grid empties.
    if (!loaded) CreatePayrollTable(mtPay, 1);
    // Posting receives this name as the file the rows came from. An empty name marks rows that
    // belong to no file.
    fnPayrollRows = loaded ? fileName : std::string();
    mtPay.UpdateIndexes();
    PreparePayrollGrid(mtPay, *fU_Time);
    view_.SetActiveTab(TTab::Payroll);
    // Validate and Post are enabled after any load attempt, including one that left an empty grid.
    for (const TControl control :
         {TControl::btnValidate, TControl::btnPost, TControl::ValidatePayroll1, TControl::PostPayrolltoQB1}) {
        view_.SetEnabled(control, true);
    }
    return loaded;
}

void TfrmQBExp::RelinkTMarloEmployees() { kvr::RelinkTMarloEmployees(Linking()); }

void TfrmQBExp::ShowReport(const std::vector<std::string>& lines) {
    view_.ShowReport(lines, TReportKind::Validation, std::nullopt);
}

std::function<void(const std::vector<std::string>&)> TfrmQBExp::ReportTo(TReportKind kind) {
    // Each report of this kind goes out without counts; only posting reports carry them.
    return [this, kind](const std::vector<std::string>& lines) { view_.ShowReport(lines, kind, std::nullopt); };
}

void TfrmQBExp::OpenPayroll1Click() {
    RunCommand([this] {
        // Whatever the operator chooses, the rows held now stop being the
        // chosen file's: a cancel empties the grid, a load sets it anew.
        fnPayrollRows.clear();
        OpenPayrollFile(PayrollFileCommand{
            *this, mtPay, fIni.get(),
            [this](const std::string& filter) { return std::exchange(view_.OpenDialog().Filter, filter); },
            [this] { return view_.ExecuteOpenDialog(); },
            [this](const std::string& file) { return LoadPayroll(file); },
            [this] { view_.SetActiveTab(TTab::Payroll); }});
    });
}

PayrollTables TfrmQBExp::Tables() { return PayrollTables{mtPay, mtQBEmp, mtQBPay, mtKXEmp, FlagTMarlo}; }

PayrollCheck TfrmQBExp::Check() {
    return PayrollCheck{Tables(), *fInvEmps, *fInvCodes, *this,
                        [this](const std::vector<std::string>& lines) { ShowReport(lines); }};
}

PayrollPosting TfrmQBExp::Posting(const QBExchange& exchange) {
    // The pass tells its counts just before its report.
    auto counts = std::make_shared<std::optional<TPostingCounts>>();
    return PayrollPosting{exchange,
                          Tables(),
                          fnPayrollRows,
                          fLog.get(),
                          clock_,
                          [this, counts](const std::vector<std::string>& lines) {
                              view_.ShowReport(lines, TReportKind::Posting, *counts);
                          },
                          [this] {
                              // The pass decides when to call this, which disables both ways to
                              // post at once.
                              view_.SetEnabled(TControl::btnPost, false);
                              view_.SetEnabled(TControl::PostPayrolltoQB1, false);
                          },
                          JournalFile(),
                          [counts](int accepted, int alreadyThere, int notSent) {
                              *counts = TPostingCounts{accepted, alreadyThere, notSent};
                          }};
}

std::string TfrmQBExp::JournalFile() const { return InExeFolder(kJournalFileName); }

bool TfrmQBExp::CheckPayroll() { return kvr::CheckPayroll(Check()); }

void TfrmQBExp::ValidatePayroll1Click() {
    RunCommand([this] { ValidatePayroll(Check()); });
}

void TfrmQBExp::PostPayrolltoQB1Click() {
    RunCommand([this] {
        const QBExchange exchange = Exchange();
        PostPayrolltoQB(Posting(exchange));
        // This runs after the pass so that an archive made by the pass is noticed.
        ForgetArchivedPayrollFile();
    });
}

void TfrmQBExp::btnPostClick() {
    RunCommand([this] {
        const QBExchange exchange = Exchange();
        PostValidatedPayroll(Check(), Posting(exchange));
        ForgetArchivedPayrollFile();
    });
}

void TfrmQBExp::ForgetArchivedPayrollFile() {
    // A new export under the archived file's name holds other rows.
    if (!fnPayrollRows.empty() && !FileExists(fnPayrollRows)) fnPayrollRows.clear();
}

void TfrmQBExp::CheckPayrollWithQB1Click() {
    RunCommand([this] {
        const QBExchange exchange = Exchange();
        CheckPayrollWithQB(PayrollQBCheck{exchange, Tables(),
                                          JournalFile(), ReportTo(TReportKind::Check)});
    });
}

void TfrmQBExp::UndoLastPosting1Click() {
    RunCommand([this] {
        const QBExchange exchange = Exchange();
        UndoLastPosting(PostingUndo{exchange, JournalFile(), mtKXEmp, clock_, ReportTo(TReportKind::Undo)});
    });
}

// ---- the QuickBooks exchange and the imports

void TfrmQBExp::TestConnection1Click() {
    RunCommand([this] { TestQBConnection(Exchange()); });
}

QBExchange TfrmQBExp::Exchange() {
    // The session manager is fetched each time the exchange needs it, so a missing one is reported
    // by the command that needed it.
    return QBExchange{[this]() -> IQBSessionManager& {
                          if (!SDKApp) throw Exception("The QuickBooks session manager was not created.");
                          return SDKApp->Get();
                      },
                      fIni.get(),
                      FlagUSEdition,
                      *this,
                      view_,
                      view_.memResults(),
                      view_.memParse(),
                      ReadSpecial("QBXMLVersion")};
}

EmployeeImport TfrmQBExp::EmployeeImportOf(const QBExchange& exchange) {
    return EmployeeImport{exchange,
                          mtQBEmp,
                          fnQBEmp,
                          FlagTMarlo,
                          &mtKXEmp,
                          [this] { ClearShowUnlinkedOnly(); },
                          [this](const std::string& count) { view_.SetLabelText(TLabel::lbCount1, count); },
                          [this] { view_.SetActiveTab(TTab::Employees); },
                          [this](bool busy) { view_.SetBusyPointer(busy); }};
}

WageItemImport TfrmQBExp::WageItemImportOf(const QBExchange& exchange) {
    return WageItemImport{exchange, mtQBPay, fPIDMax, [this] { view_.SetActiveTab(TTab::WageTypes); },
                          [this](bool busy) { view_.SetBusyPointer(busy); }};
}

void TfrmQBExp::AddQBXMLHeader(XmlLines& lines) const {
    kvr::AddQBXMLHeader(lines, FlagUSEdition, ReadSpecial("QBXMLVersion"));
}

void TfrmQBExp::ProcessQBRequest(int kind) {
    // Records of any other kind are passed over.
    kvr::ProcessQBRequest(Exchange(), kind, [this, kind](TxdataNode* record) {
        if (kind == rkWageItems) ReadWageItem(record);
        if (kind == rkEmployees) ReadEmployee(record);
    });
}

void TfrmQBExp::LoadQBEmployees() {
    const QBExchange exchange = Exchange();
    kvr::LoadQBEmployees(EmployeeImportOf(exchange));
}

void TfrmQBExp::ReadEmployee(TxdataNode* node) { kvr::ReadEmployee(mtQBEmp, *node); }

void TfrmQBExp::SetQBEmployeeNames(const std::string& lastName, const std::string& firstName) {
    kvr::SetQBEmployeeNames(mtQBEmp, lastName, firstName);
}

void TfrmQBExp::LoadQBPayTypes() {
    const QBExchange exchange = Exchange();
    kvr::LoadQBPayTypes(WageItemImportOf(exchange));
}

void TfrmQBExp::ReadWageItem(TxdataNode* node) { kvr::ReadWageItem(mtQBPay, fPIDMax, *node); }

std::int32_t TfrmQBExp::NextPID() { return kvr::NextPID(fPIDMax); }

// The highest id is taken from the wage table's current rows.
void TfrmQBExp::UpdatePIDMax() { kvr::UpdatePIDMax(mtQBPay, fPIDMax); }

void TfrmQBExp::LoadEmployeeList1Click() {
    RunCommand([this] {
        const QBExchange exchange = Exchange();
        // Each import gets a new exchange, so the version setting and session slot are current for
        // that command.
        kvr::LoadEmployeeList(EmployeeImportOf(exchange));
    });
}

void TfrmQBExp::ReloadQBEmployees1Click() {
    RunCommand([this] {
        const QBExchange exchange = Exchange();
        kvr::ReloadQBEmployees(EmployeeImportOf(exchange));
    });
}

void TfrmQBExp::LoadWageTypes1Click() {
    RunCommand([this] {
        const QBExchange exchange = Exchange();
        kvr::LoadWageTypes(WageItemImportOf(exchange));
    });
}

}  // namespace kvr
