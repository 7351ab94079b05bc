// TfrmQBExp, the main window without its drawing: the owner of every piece of
// the program's state for the whole run, the start-up and shutdown
// sequences, status reporting, the caption and the enabling of controls, and
// the commands of the menus and buttons. Its methods are thin: the work is
// done by the units of the subsystem folders, handed the tables, the session
// manager and this window's status reporting and view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matching/employee_lists.h"
#include "matching/linking.h"
#include "matching/scroll_follower.h"
#include "payroll/invalid_cells.h"
#include "payroll/payroll_file.h"
#include "payroll/posting.h"
#include "payroll/validation.h"
#include "quickbooks/exchange/employee_import.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/exchange/qb_exchange.h"
#include "quickbooks/exchange/session_manager_slot.h"
#include "quickbooks/exchange/wage_item_import.h"
#include "quickbooks/qb_session.h"
#include "shell/main_view.h"
#include "support/activity_log.h"
#include "support/data_list.h"
#include "support/ini_file.h"
#include "support/operator_interface.h"
#include "support/util_time.h"
#include "tables/memtable.h"
#include "tables/util_table.h"
#include "xml/xml_node.h"

namespace kvr {

class TfrmQBExp : public IStatusReport {
public:
    using SessionManagerFactory = std::function<std::unique_ptr<IQBSessionManager>()>;

    // exeFolder stands for the executable's folder: the configuration file,
    // the activity log and the default caches live there. Nothing runs until
    // FormCreate.
    TfrmQBExp(IMainView& view, std::string exeFolder, SessionManagerFactory factory = CoQBSessionManager,
              TLog::Clock clock = LocalTimeNow);
    ~TfrmQBExp() override;
    TfrmQBExp(const TfrmQBExp&) = delete;
    TfrmQBExp& operator=(const TfrmQBExp&) = delete;

    // ---- start-up and shutdown
    void FormCreate();
    void FormClose();
    // What closing does, without showing anything: the texts of the steps
    // that failed, each step tried whatever the one before did. A step that
    // failed leaves its table's modified flag, so the next call tries again.
    std::vector<std::string> SaveOnClose();
    // Also run by the destructor when it has not run yet.
    void FormDestroy();

    // ---- status reporting (each repaints at once)
    void ShowOperation(const std::string& text) override;
    void ShowProgress(const std::string& text) override;
    void ShowDetail(const std::string& text) override;
    void ProcessMessages() override;
    void ShowRowProgress(int row, int rows) override;
    bool CancelRequested() override { return view_.CancelRequested(); }

    std::string BuildCaption() const;
    void UpdateLinkButtons();
    // The operator brings another tab to the front.
    void PageControl1Change(TTab tab);

    // The "SPECIAL" section; empty text / nothing done without a configuration.
    std::string ReadSpecial(std::string_view key) const;
    void WriteSpecial(std::string_view key, std::string_view value);

    // ---- commands of the menus and buttons. While one runs (its loops let
    // the window process events), another that arrives is refused and
    // changes nothing. An error no step catches is shown as the
    // application's default error display would show it.
    void mnuOpenClick();
    void LoadEmployeeList1Click();
    void LoadWageTypes1Click();
    void ReloadQBEmployees1Click();
    void LoadEmployeeFile1Click();
    void SaveEmployeeFile1Click();
    void cbRefClick(bool checked);
    void OpenEmployeefile1Click();
    void ToolButton1Click();  // "Link"
    void ToolButton2Click();  // "Auto Link"
    void Synchronize1Click();
    void ToolButton4Click();  // "Unlink"
    void OpenPayroll1Click();
    void ValidatePayroll1Click();  // also the "Validate" button
    void PostPayrolltoQB1Click();
    void btnPostClick();
    void CheckPayrollWithQB1Click();
    void UndoLastPosting1Click();
    void TestConnection1Click();
    bool CommandRunning() const { return commandDepth_ > 0; }

    // ---- what the grids ask: title clicks sort the two employee grids; the
    // colour decisions tell whether a cell of the table's current row is
    // painted clYellow (otherwise it keeps the grid's own colours)
    void wwDBGrid2TitleButtonClick(std::string_view fieldName);
    void wwDBGrid3TitleButtonClick(std::string_view fieldName);
    bool wwDBGrid2CalcCellColors(bool highlight) const;
    bool wwDBGrid4CalcCellColors(const TField& field, bool highlight) const;

    // ---- table files
    // Reports its errors through the view and never raises; false iff an
    // error ended the load (rather than single rows failing).
    bool LoadMemoryTable(const std::string& fileName, TMemTable& target,
                         std::optional<TableFormat> format = std::nullopt);
    void SaveEarnCodes(const std::string& path);
    void SaveQBEmployees(const std::string& path);
    static void PostIfEditing(TMemTable& table);

    // ---- the QuickBooks exchange and the imports
    void AddQBXMLHeader(XmlLines& lines) const;
    void ProcessQBRequest(int kind);
    void LoadQBEmployees();
    void ReadEmployee(TxdataNode* node);
    void SetQBEmployeeNames(const std::string& lastName, const std::string& firstName);
    void LoadQBPayTypes();
    void ReadWageItem(TxdataNode* node);
    std::int32_t NextPID();
    void UpdatePIDMax();

    // ---- the payroll and the employee lists
    // False when the file could not be loaded; the payroll table is then
    // empty, so that no other file's rows are posted under its name.
    bool LoadPayroll(const std::string& fileName);
    void RelinkTMarloEmployees();
    bool CheckPayroll();
    void ShowReport(const std::vector<std::string>& lines);

    IMainView& View() const { return view_; }
    const std::string& ExeFolder() const { return exeFolder_; }

    // ---- state, under the names the program has always used
    TMemTable mtPay{"mtPay"};
    TMemTable mtQBEmp{"mtQBEmp"};
    TMemTable mtQBPay{"mtQBPay"};
    TMemTable mtKXEmp{"mtKXEmp"};
    TMemTable mtDummy{"mtDummy"};

    // Made by start-up; keeps the error of a creation that failed.
    std::unique_ptr<TSessionManagerSlot> SDKApp;
    std::unique_ptr<TIniFile> fIni;
    std::unique_ptr<TLog> fLog;
    std::unique_ptr<TDataList> fInvEmps;
    std::unique_ptr<TDataList> fInvCodes;
    std::unique_ptr<TU_Table> fU_Table;
    std::unique_ptr<TU_Time> fU_Time;

    std::string fnQBEarn, fnQBEmp, fnKXEmp, fnPayroll;
    // The file the payroll rows were loaded from, the only file a clean
    // posting archives and deletes; empty when they come from none (its load
    // failed, the choice was cancelled, the file was archived since).
    std::string fnPayrollRows;
    std::string fCompFileName;
    bool fNoTables = false;
    bool FlagTMarlo = false;
    bool FlagUSEdition = false;
    bool fEarnCodesModified = false;
    bool fEmpModified = false;
    bool fKXEmpLoaded = false;
    std::int32_t fPIDMax = 0;

private:
    // Runs body as a command started by the operator (see the commands above).
    void RunCommand(const std::function<void()>& body);
    std::string InExeFolder(std::string_view name) const;
    QBExchange Exchange();
    EmployeeImport EmployeeImportOf(const QBExchange& exchange);
    WageItemImport WageItemImportOf(const QBExchange& exchange);
    std::optional<std::string> ChooseFile(std::string_view filter);
    EmployeeLinking Linking();
    PayrollTables Tables();
    PayrollCheck Check();
    PayrollPosting Posting(const QBExchange& exchange);
    // The posting journal, beside the configuration file.
    std::string JournalFile() const;
    void ShowLoadMessage(const std::string& text);
    // The memo dialog for a report of this kind.
    std::function<void(const std::vector<std::string>&)> ReportTo(TReportKind kind);
    void ClearShowUnlinkedOnly();
    void ForgetArchivedPayrollFile();
    void HookTables();

    IMainView& view_;
    // Runs UpdateLinkButtons after each scroll of mtQBEmp, once at the end of
    // a run over every employee.
    TScrollFollower linkButtons_{mtQBEmp, [this] { UpdateLinkButtons(); }};
    std::string exeFolder_;
    SessionManagerFactory sessionFactory_;
    TLog::Clock clock_;
    int commandDepth_ = 0;
    bool inEventLoop_ = false;
    bool destroyed_ = false;
};

}  // namespace kvr
