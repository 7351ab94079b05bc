// kvrtool company: creates simulated QuickBooks company files, sends request
// text through the session manager as the program does, lists a company's
// contents and sets its stored fault plan.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "binary_stdio.h"
#include "commands.h"
#include "quickbooks/qb_error.h"
#include "quickbooks/qb_session.h"
#include "support/codepage.h"
#include "support/errors.h"

#ifdef KVR_HAVE_QBSIM
#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/demo_company.h"
#include "quickbooks/sim/qb_values.h"
#endif

namespace kvr::tool {

namespace {

// kvrtool company works on the company file named by args[1], picking the step by args[0]. Request
// reads request text from standard input and drives the session manager through open, begin,
// request, end and close, then writes the response to standard output. List opens a CompanyFile
// and prints its employees, wage items or time entries as tab-separated rows. Fault reads one
// fault from the arguments, adds it to the plan stored in the file, and saves the plan again. In a
// build without the simulator, create, list and fault print that the simulator is missing and
// return 1.
constexpr const char* kUsage =
    "usage: kvrtool company create FILE [--edition US|CA] [--demo]\n"
    "       kvrtool company request FILE  (request text on standard input)\n"
    "       kvrtool company list FILE employees|wage-items|time\n"
    "       kvrtool company fault FILE clear|show\n"
    "       kvrtool company fault FILE open-connection|begin-session|end-session|close-connection [N] HRESULT [TEXT]\n"
    "       kvrtool company fault FILE request N before|after HRESULT [TEXT]\n"
    "       kvrtool company fault FILE entry N STATUS [MESSAGE]\n";

// The application name handed to OpenConnection.
constexpr const char* kAppName = "Korvex Payroll Interface";

// Status 2 tells the caller the arguments were wrong, as commands.h sets out.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Read in blocks: a large request read a character at a time takes seconds.
std::string ReadStandardInput() {
    std::string text;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, got);
    // fread returns 0 both at end of input and on a read error. ferror tells the two apart, so a
    // failed read is not taken for an empty request.
    if (std::ferror(stdin)) {
        throw EFileError(FormatMessage("Cannot read standard input. %s", {std::strerror(errno)}));
    }
    return text;
}

// Sends the request the way the program's exchanges do: the closing steps
// run also after a failure, each whatever the one before it did, and the
// first failure of theirs replaces an earlier one.
int Request(const std::string& file) {
    // Both streams are switched before first use, so the CR LF bytes of the request and the
    // response pass through unchanged on Windows.
    UseBinaryMode(stdin);
    UseBinaryMode(stdout);
    const std::string request = ReadStandardInput();
    const auto manager = CoQBSessionManager();
    std::string response;
    std::optional<EQBSessionError> failure;
    try {
        manager->OpenConnection("", kAppName);
        manager->BeginSession(file, omDontCare);
        manager->GetCurrentCompanyFileName();
        response = manager->DoRequestsFromXMLString(request)->ToXMLString();
    } catch (const EQBSessionError& e) {
        failure = e;
    }
    // EndSession runs even after a failure and CloseConnection runs even if EndSession failed. For
    // example, if BeginSession fails and then CloseConnection fails, the CloseConnection error is
    // the one thrown.
    std::optional<EQBSessionError> closingFailure;
    try {
        manager->EndSession();
    } catch (const EQBSessionError& e) {
        closingFailure = e;
    }
    try {
        manager->CloseConnection();
    } catch (const EQBSessionError& e) {
        if (!closingFailure) closingFailure = e;
    }
    // A closing failure outranks the request's own failure. The response is written only when
    // every step succeeded.
    if (closingFailure) throw *closingFailure;
    if (failure) throw *failure;
    std::fwrite(response.data(), 1, response.size(), stdout);
    return 0;
}

#ifdef KVR_HAVE_QBSIM

using namespace qbsim;

int Create(const Args& args) {
    std::optional<Edition> edition;
    bool demo = false;
    // Options start after the subcommand and the file. Each may appear at most once, and --edition
    // takes only US or CA. Anything else, such as a second --demo, returns usage. The edition
    // defaults to US.
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--demo" && !demo) {
            demo = true;
        } else if (args[i] == "--edition" && !edition && i + 1 < args.size() &&
                   (args[i + 1] == "US" || args[i + 1] == "CA")) {
            edition = args[++i] == "US" ? Edition::US : Edition::CA;
        } else {
            return Usage();
        }
    }
    const std::string& file = args[1];
    CompanyFile::Create(file, demo ? "Korvex Demo Company" : "New Company", edition.value_or(Edition::US));
    // The demo lists go into the file only after Create has made it, through a second open of the
    // same path.
    if (demo) {
        CompanyFile company(file);
        AddDemoLists(company);
    }
    return 0;
}

// Values are printed with tabs, line breaks and backslashes escaped, so that
// every row stays one line of fields.
std::string Field(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

// Fields are joined with single tabs and the row ends in a newline. Each row is written with
// fwrite.
void PrintRow(std::initializer_list<std::string_view> fields) {
    std::string line;
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) line += '\t';
        first = false;
        line += Field(field);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

const char* Bool(bool value) { return value ? "true" : "false"; }

int List(const Args& args) {
    if (args.size() != 3) return Usage();
    const std::string& what = args[2];
    if (what != "employees" && what != "wage-items" && what != "time") return Usage();
    CompanyFile company(args[1]);
    if (what == "employees") {
        PrintRow({"ListID", "Name", "IsActive", "FirstName", "MiddleName", "LastName", "Addr1", "HiredDate",
                  "TimeCreated", "TimeModified", "EditSequence"});
        for (const Employee& e : company.Employees())
            PrintRow({e.listID, e.name, Bool(e.isActive), e.firstName, e.middleName, e.lastName, e.addr1, e.hiredDate,
                      e.timeCreated, e.timeModified, e.editSequence});
    } else if (what == "wage-items") {
        PrintRow({"ListID", "Name", "IsActive", "WageType", "TimeCreated", "TimeModified", "EditSequence"});
        for (const WageItem& w : company.WageItems())
            PrintRow({w.listID, w.name, Bool(w.isActive), w.wageType, w.timeCreated, w.timeModified, w.editSequence});
    } else {
        PrintRow({"TxnID", "TxnNumber", "TxnDate", "EntityListID", "EntityName", "Duration", "PayrollItemWageListID",
                  "PayrollItemWageName", "BillableStatus", "Notes", "ExternalGUID", "TimeCreated"});
        for (const TimeEntry& t : company.TimeEntries())
            PrintRow({t.txnID, std::to_string(t.txnNumber), t.txnDate, t.entityListID, t.entityName,
                      FormatQBDuration(t.durationSeconds), t.payrollItemListID, t.payrollItemName, t.billableStatus,
                      t.notes, t.externalGUID, t.timeCreated});
    }
    return 0;
}

std::optional<int> ParseCount(const std::string& text) {
    // At most nine decimal digits fit in an int, so stoi cannot overflow: 999999999 is below
    // 2147483647. Zero passes here; the entry fault rejects a status of 0 itself.
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoi(text);
}

std::optional<QBResult> ParseHResult(const std::string& text) {
    // The text must be "0x" or "0X" followed by one to eight hex digits. For example, "0x8004"
    // gives 0x8004, which is 32772.
    if (text.size() < 3 || text.size() > 10 || (text.substr(0, 2) != "0x" && text.substr(0, 2) != "0X"))
        return std::nullopt;
    QBResult value = 0;
    for (char c : text.substr(2)) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<QBResult>(digit);
    }
    return value;
}

std::string HexText(QBResult value) {
    char text[16];
    // Zero-padded to eight uppercase digits, so a value of 1 prints as 0x00000001.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

void ShowPlan(const FaultPlan& plan) {
    PrintRow({"Kind", "Call", "Ordinal", "Phase", "Code", "Text"});
    for (const CallFault& f : plan.calls)
        PrintRow({"call", FaultCallName(f.call), std::to_string(f.ordinal), FaultPhaseName(f.phase), HexText(f.hresult),
                  f.text});
    for (const EntryRefusal& r : plan.refusals)
        PrintRow({"refusal", "entry", std::to_string(r.ordinal), "", std::to_string(r.statusCode), r.message});
}

// Adds the fault that args[2..] describe to plan; false for wrong arguments.
bool AddFault(const Args& args, FaultPlan& plan) {
    // Parsing starts at args[2], the fault kind. next hands out one argument at a time and gives
    // null once none are left. Fault has already checked that args[2] exists, so kind is never
    // null.
    std::size_t i = 2;
    const auto next = [&]() -> const std::string* { return i < args.size() ? &args[i++] : nullptr; };
    const std::string* kind = next();
    if (*kind == "entry") {
        const std::string* n = next();
        const std::string* status = next();
        const auto ordinal = n ? ParseCount(*n) : std::nullopt;
        const auto code = status ? ParseCount(*status) : std::nullopt;
        // The entry's ordinal may be 0, but a status code of 0 counts as wrong arguments.
        if (!ordinal || !code || *code == 0) return false;
        const std::string* message = next();
        if (next()) return false;
        plan.refusals.push_back({*ordinal, *code, message ? *message : std::string()});
        return true;
    }
    const auto call = ParseFaultCall(*kind);
    if (!call) return false;
    CallFault fault;
    fault.call = *call;
    // A request fault needs both an ordinal and a phase. For the other calls the count is
    // optional: it is taken only when the next argument is all digits, otherwise that argument is
    // read as the HRESULT.
    if (*call == FaultCall::Request) {
        const std::string* n = next();
        const std::string* phase = next();
        const auto ordinal = n ? ParseCount(*n) : std::nullopt;
        const auto parsedPhase = phase ? ParseFaultPhase(*phase) : std::nullopt;
        if (!ordinal || !parsedPhase) return false;
        fault.ordinal = *ordinal;
        fault.phase = *parsedPhase;
    } else if (i < args.size() && ParseCount(args[i])) {
        fault.ordinal = *ParseCount(*next());
    }
    const std::string* code = next();
    const auto hresult = code ? ParseHResult(*code) : std::nullopt;
    if (!hresult) return false;
    fault.hresult = *hresult;
    if (const std::string* text = next()) fault.text = *text;
    // An argument left over after the optional text makes the whole line wrong.
    if (next()) return false;
    plan.calls.push_back(fault);
    return true;
}

int Fault(const Args& args) {
    if (args.size() < 3) return Usage();
    // clear and show take no further arguments. clear stores an empty plan, dropping every call
    // fault and entry refusal.
    if (args[2] == "clear" || args[2] == "show") {
        if (args.size() != 3) return Usage();
        CompanyFile company(args[1]);
        if (args[2] == "clear") company.StoreFaultPlan({});
        else ShowPlan(company.LoadFaultPlan());
        return 0;
    }
    // The arguments are checked before the company file is opened, so wrong arguments leave the
    // file untouched.
    FaultPlan added;
    if (!AddFault(args, added)) return Usage();
    CompanyFile company(args[1]);
    FaultPlan plan = company.LoadFaultPlan();
    // New faults go after the stored ones. The plan only grows until it is cleared.
    plan.calls.insert(plan.calls.end(), added.calls.begin(), added.calls.end());
    plan.refusals.insert(plan.refusals.end(), added.refusals.begin(), added.refusals.end());
    company.StoreFaultPlan(plan);
    return 0;
}

#else

// Status 1: the command cannot run in this build, although its arguments may be right.
int SimulatorMissing() {
    std::fputs("The QuickBooks company simulator is not available in this build.\n", stderr);
    return 1;
}
int Create(const Args&) { return SimulatorMissing(); }
int List(const Args&) { return SimulatorMissing(); }
int Fault(const Args&) { return SimulatorMissing(); }

#endif

}  // namespace

int RunCompanyCommand(const Args& args) {
    // Every subcommand needs at least its own name and the file.
    if (args.size() < 2) return Usage();
    const std::string& command = args[0];
    try {
        if (command == "create") return Create(args);
        if (command == "request") return args.size() == 2 ? Request(args[1]) : Usage();
        if (command == "list") return List(args);
        if (command == "fault") return Fault(args);
    } catch (const Exception& e) {
        const std::string text = AnsiToUtf8(e.what()) + "\n";
        std::fputs(text.c_str(), stderr);
        return 1;
    }
    // Reached only for an unknown subcommand name.
    return Usage();
}

}  // namespace kvr::tool
