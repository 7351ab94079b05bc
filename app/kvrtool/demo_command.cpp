// kvrtool demo: makes a program folder from which the program runs at once,
// as a customer's would look on the first day: the simulator's demo
// QuickBooks company, the configuration naming it, Korvex's employee list
// and Korvex's payroll export of last week (Monday to Friday).
//   kvrtool demo DIR [--employees N] [--rows N]
//
// Korvex knows most of the company's employees by the same names and hire
// dates, but not all, as in real life: one is a new hire QuickBooks does not
// have yet, and three are spelled or dated differently on the two sides, so
// that Auto Link leaves them to be linked by hand. The payroll uses the earn
// codes REG, OT, VAC and SICK, which the wage types do not carry until the
// operator gives them (set-eid).
//
// A larger company, to try the program at a real company's scale: with
// --employees N the company and Korvex's list hold N employees, the demo's
// and made-up ones known alike on both sides, so Auto Link joins every one of
// those; with --rows N the payroll holds N rows, spread over the employees
// and the week's days and earn codes.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "commands.h"
#include "support/activity_log.h"
#include "support/codepage.h"
#include "support/native_path.h"
#include "support/datetime.h"
#include "support/errors.h"
#include "support/ini_file.h"
#include "tables/memtable.h"
#include "tables/schemas.h"

#ifdef KVR_HAVE_QBSIM
#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/demo_company.h"
#endif

namespace kvr::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCompanyFileName = "Korvex Demo.qbw";
constexpr int kMostEmployees = 100'000;
constexpr int kMostRows = 10'000'000;

int Usage() {
    std::fputs("usage: kvrtool demo DIR [--employees N] [--rows N]\n", stderr);
    return 2;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

// ---- Korvex's employees

struct KorvexEmployee {
    int id;
    std::string lastName;  // Windows-1252
    std::string firstName;
    int hireYear, hireMonth, hireDay;  // year 0: hired on the Monday of the payroll week
    std::string dept;
};

// Every one of them works the payroll week. Against the demo company:
// 1014 has no hire date in QuickBooks, QuickBooks sends 1017's last name
// escaped ("Smith &amp; Jones") and holds 1023's name in letters Windows-1252 lacks;
// 1024 started this week and is not in QuickBooks.
const KorvexEmployee kEmployees[] = {
    {1001, "Anderson", "Jennifer", 2019, 12, 2, "Office"},
    {1002, "Brown", "Linda", 2015, 7, 6, "Office"},
    {1003, "Davis", "Michael", 2017, 10, 30, "Plant"},
    {1004, "Garc\xED" "a", "Jos\xE9", 2018, 1, 8, "Plant"},
    {1005, "Harris", "Jessica", 2023, 1, 9, "Office"},
    {1006, "Jackson", "Susan", 2014, 9, 8, "Ship"},
    {1007, "Johnson", "Patricia", 2011, 9, 12, "Office"},
    {1008, "Lef\xE8vre", "Fran\xE7ois", 2014, 11, 3, "Plant"},
    {1009, "Mart\xEDnez", "Charles", 2022, 11, 7, "Ship"},
    {1010, "Miller", "Barbara", 2009, 1, 19, "Office"},
    {1011, "Moore", "Elizabeth", 2016, 3, 14, "Plant"},
    {1012, "M\xFCller", "Zo\xEB", 2019, 5, 20, "Plant"},
    {1013, "O'Brien", "Mary", 2012, 4, 16, "Office"},
    {1014, "Robinson", "Karen", 2021, 8, 16, "Ship"},
    {1015, "Smith", "John", 2010, 3, 1, "Maint"},
    {1016, "Smith", "John", 2022, 6, 13, "Plant"},
    {1017, "Smith & Jones", "James", 2016, 8, 1, "Maint"},
    {1018, "Taylor", "David", 2018, 8, 27, "Ship"},
    {1019, "Thomas", "Richard", 2012, 6, 18, "Maint"},
    {1020, "White", "Joseph", 2020, 10, 19, "Plant"},
    {1021, "Williams", "Robert", 2013, 2, 25, "Ship"},
    {1022, "Wilson", "William", 2021, 4, 5, "Plant"},
    {1023, "Wisniewski", "Lukasz", 2020, 2, 17, "Plant"},
    {1024, "Nguyen", "Minh", 0, 0, 0, "Plant"},
};

// ---- the made-up employees of a larger company

const char* const kLastNames[] = {
    "Abbott", "Baker", "Carter", "Dunn", "Ellis", "Fischer", "Grant", "Hughes", "Ingram", "Jensen",
    "Keller", "Lambert", "Mason", "Novak", "Olsen", "Parker", "Quinn", "Reyes", "Schmidt", "Turner",
    "Underwood", "Vogel", "Walsh", "Young", "Zimmerman", "B\xE9langer", "C\xF4t\xE9", "Dub\xE9", "Fern\xE1ndez",
    "G\xF3mez", "Hern\xE1ndez", "L\xF3pez", "Ni\xF1o", "Pe\xF1\x61", "Ram\xEDrez", "S\xE1nchez", "Tremblay",
    "Gagnon", "Roy", "Gauthier"};
const char* const kFirstNames[] = {
    "Aaron", "Abigail", "Adam", "Alice", "Amelia", "Andr\xE9", "Anna", "Ben", "Chlo\xE9", "Daniel",
    "Emma", "Ethan", "Grace", "H\xE9l\xE8ne", "Henry", "Isabel", "Jack", "Julia", "Liam", "Lucas",
    "Mia", "Noah", "Olivia", "Owen", "Ren\xE9\x65", "Ryan", "Sophie", "Thomas", "Victor", "Zoe"};
const char* const kDepts[] = {"Office", "Plant", "Ship", "Maint"};

// Made-up employee number `n` (from 0), after the demo's own: names repeat,
// but never with the same hire date, as Auto Link tells people apart.
KorvexEmployee MadeUpEmployee(int n, int id) {
    constexpr int kLast = static_cast<int>(std::size(kLastNames));
    constexpr int kFirst = static_cast<int>(std::size(kFirstNames));
    // One day each over about 24 years, from Monday 3 January 2000.
    const DateTimeParts hired = DecodeDateTime(EncodeDate(2000, 1, 3) + n % 8999);
    return {id, kLastNames[n % kLast], kFirstNames[(n / kLast) % kFirst], hired.year, hired.month, hired.day,
            kDepts[n % static_cast<int>(std::size(kDepts))]};
}

// The demo's employees, and made-up ones after them up to `count` in all.
std::vector<KorvexEmployee> KorvexEmployees(int count) {
    std::vector<KorvexEmployee> employees(std::begin(kEmployees), std::end(kEmployees));
    const int nextId = employees.back().id + 1;
    for (int n = 0; static_cast<int>(employees.size()) < count; ++n) employees.push_back(MadeUpEmployee(n, nextId + n));
    return employees;
}

TDateTime HireDate(const KorvexEmployee& employee, TDateTime weekStart) {
    return employee.hireYear == 0 ? weekStart
                                  : EncodeDate(employee.hireYear, employee.hireMonth, employee.hireDay);
}

// The list as Korvex exports it, in the CSV table format.
void WriteEmployeeList(const std::string& path, const std::vector<KorvexEmployee>& employees, TDateTime weekStart) {
    TMemTable list("mtKXEmp");
    list.DefaultFormat = TableFormat::Csv;
    list.FieldDefs.Add("Id", FieldType::Integer);
    list.FieldDefs.Add("Last Name", FieldType::String, 20);
    list.FieldDefs.Add("First Name", FieldType::String, 15);
    list.FieldDefs.Add("Hire Date", FieldType::DateTime);
    list.FieldDefs.Add("ListId", FieldType::String, 20);
    list.FieldDefs.Add("Dept", FieldType::String, 10);
    list.IndexDefs.Add("EmpIDX", "Last Name;First Name;Hire Date");
    list.IndexDefs.Add("EmpIDX2", "Id", ixUnique);
    list.Open();
    for (const KorvexEmployee& employee : employees) {
        list.Append();
        list.FieldByName("Id").SetAsInteger(employee.id);
        list.FieldByName("Last Name").SetAsString(employee.lastName);
        list.FieldByName("First Name").SetAsString(employee.firstName);
        list.FieldByName("Hire Date").SetAsDateTime(HireDate(employee, weekStart));
        list.FieldByName("Dept").SetAsString(employee.dept);
        list.Post();
    }
    list.SaveToFile(path);
}

// ---- Korvex's payroll export

constexpr int kWorkDays = 5;
constexpr int kFullDay = 480;  // minutes

// A day that is not a plain full day of "REG": the minutes of "REG" that
// day (0: none), and time of another earn code.
struct OtherDay {
    int id;
    int weekday;  // 0 Monday
    int regularMinutes;
    const char* earn;  // null: none
    int minutes;
};

const OtherDay kOtherDays[] = {
    {1002, 4, 240, "SICK", 240},
    {1003, 1, kFullDay, "OT", 90},
    {1003, 3, kFullDay, "OT", 60},
    {1005, 0, 450, nullptr, 0},
    {1005, 1, 450, nullptr, 0},
    {1005, 2, 450, nullptr, 0},
    {1005, 3, 450, nullptr, 0},
    {1005, 4, 0, nullptr, 0},
    {1006, 2, 0, "SICK", kFullDay},
    {1011, 3, 0, "VAC", kFullDay},
    {1011, 4, 0, "VAC", kFullDay},
    {1018, 0, kFullDay, "OT", 120},
};

const OtherDay* OtherDayOf(int id, int weekday) {
    for (const OtherDay& day : kOtherDays) {
        if (day.id == id && day.weekday == weekday) return &day;
    }
    return nullptr;
}

void AppendTime(TMemTable& pay, const KorvexEmployee& employee, std::string_view earn, TDateTime date, int minutes) {
    if (minutes <= 0) return;
    pay.Append();
    pay.FieldByName("Id").SetAsInteger(employee.id);
    pay.FieldByName("Dept").SetAsString(employee.dept);
    pay.FieldByName("Earn").SetAsString(std::string(earn));
    pay.FieldByName("Date").SetAsDateTime(date);
    pay.FieldByName("Time").SetAsInteger(minutes);
    pay.FieldByName("Hours").SetAsFloat(minutes / 60.0);
    pay.Post();
}

// One row per employee, earn code and day, day by day as Korvex exports
// them. Start-up finds the employee list first and then reads the payroll
// in the CSV table format as well.
void AppendWeek(TMemTable& pay, const std::vector<KorvexEmployee>& employees, TDateTime weekStart) {
    for (int weekday = 0; weekday < kWorkDays; ++weekday) {
        const TDateTime date = weekStart + weekday;
        for (const KorvexEmployee& employee : employees) {
            const OtherDay* other = OtherDayOf(employee.id, weekday);
            AppendTime(pay, employee, "REG", date, other ? other->regularMinutes : kFullDay);
            if (other && other->earn) AppendTime(pay, employee, other->earn, date, other->minutes);
        }
    }
}

// A payroll of a given size: employee by employee and day by day, a full
// day of "REG" first, then shorter times of the other earn codes, as many
// rounds as the rows take.
void AppendRows(TMemTable& pay, const std::vector<KorvexEmployee>& employees, TDateTime weekStart, int rows) {
    constexpr std::string_view kEarnCodes[] = {"REG", "OT", "VAC", "SICK"};
    const auto perRound = static_cast<long long>(employees.size()) * kWorkDays;
    for (long long row = 0; row < rows; ++row) {
        const long long round = row / perRound;
        const KorvexEmployee& employee = employees[static_cast<std::size_t>(row % perRound) % employees.size()];
        const auto weekday = static_cast<int>((row % perRound) / static_cast<long long>(employees.size()));
        const std::string_view earn = kEarnCodes[round % static_cast<long long>(std::size(kEarnCodes))];
        AppendTime(pay, employee, earn, weekStart + weekday, round == 0 ? kFullDay : 30 + static_cast<int>(round % 8) * 15);
    }
}

void WritePayroll(const std::string& path, const std::vector<KorvexEmployee>& employees, TDateTime weekStart,
                  std::optional<int> rows) {
    TMemTable pay("mtPay");
    pay.DefaultFormat = TableFormat::Csv;
    CreatePayrollTable(pay, 1);
    if (rows) {
        AppendRows(pay, employees, weekStart, *rows);
    } else {
        AppendWeek(pay, employees, weekStart);
    }
    pay.SaveToFile(path);
}

// The Monday of the last full week before today.
TDateTime LastWeekMonday() {
    const DateTimeParts now = LocalTimeNow();
    const TDateTime today = EncodeDate(now.year, now.month, now.day);
    // Day 2 of the day count, 1 January 1900, was a Monday.
    const auto sinceMonday = static_cast<int>(std::fmod(std::fmod(today - 2, 7) + 7, 7));
    return today - sinceMonday - 7;
}

// ---- the folder

// Empty text when the folder can take the demo, else why not.
std::string FolderProblem(const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status)) return {};
    if (!fs::is_directory(status)) return "\"" + folder.string() + "\" is not a folder.";
    if (!fs::is_empty(folder, error) || error) {
        return "The folder \"" + folder.string() + "\" is not empty; the demo needs a new or empty folder.";
    }
    return {};
}

#ifdef KVR_HAVE_QBSIM

constexpr bool kHaveSimulator = true;

// The made-up employees as QuickBooks holds them: the same names and hire
// dates as in Korvex's list, each under a list name of its own.
void AddMadeUpEmployees(qbsim::CompanyFile& company, const std::vector<KorvexEmployee>& employees) {
    company.BeginTransaction();
    try {
        for (std::size_t i = std::size(kEmployees); i < employees.size(); ++i) {
            const KorvexEmployee& made = employees[i];
            qbsim::Employee employee;
            employee.firstName = AnsiToUtf8(made.firstName);
            employee.lastName = AnsiToUtf8(made.lastName);
            char hired[16];
            std::snprintf(hired, sizeof hired, "%04d-%02d-%02d", made.hireYear, made.hireMonth, made.hireDay);
            employee.hiredDate = hired;
            employee.name = qbsim::EmployeeFullName(employee) + " " + std::to_string(made.id);
            company.AddEmployee(employee);
        }
        company.Commit();
    } catch (...) {
        company.Rollback();
        throw;
    }
}

void WriteCompany(const std::string& path, const std::vector<KorvexEmployee>& employees) {
    qbsim::CompanyFile::Create(path, "Korvex Demo Company", qbsim::Edition::CA);
    qbsim::CompanyFile company(path);
    qbsim::AddDemoLists(company);
    AddMadeUpEmployees(company, employees);
}

#else

constexpr bool kHaveSimulator = false;

void WriteCompany(const std::string&, const std::vector<KorvexEmployee>&) {}

#endif

struct DemoSize {
    int employees = static_cast<int>(std::size(kEmployees));
    std::optional<int> rows;  // none: the demo's week
};

int MakeDemo(const fs::path& folder, const DemoSize& size) {
    if (!kHaveSimulator) return Failure("The QuickBooks company simulator is not available in this build.");
    if (const std::string problem = FolderProblem(folder); !problem.empty()) return Failure(problem);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Failure("Cannot create the folder \"" + folder.string() + "\". " + error.message());

    // The simulator takes UTF-8 paths, the program its own spelling.
    const std::u8string companyUtf8 = (folder / kCompanyFileName).u8string();
    const std::string company = PathFromFs(folder / kCompanyFileName);
    const TDateTime weekStart = LastWeekMonday();
    const std::vector<KorvexEmployee> employees = KorvexEmployees(size.employees);
    try {
        WriteCompany(std::string(companyUtf8.begin(), companyUtf8.end()), employees);
        // The program asks for the Canadian edition of qbXML unless told
        // otherwise, as the company above is.
        TIniFile(PathFromFs(folder / "KVRTime.cfg")).WriteString("SPECIAL", "QBCompany", company);
        WriteEmployeeList(PathFromFs(folder / "kxEmp.bin"), employees, weekStart);
        WritePayroll(PathFromFs(folder / "qbData.bin"), employees, weekStart, size.rows);
    } catch (const Exception& e) {
        return Failure(AnsiToUtf8(e.what()));
    }
    return 0;
}

}  // namespace

// A count given to an option: digits only, within limits a desktop can take.
std::optional<int> CountOf(const std::string& text, int least, int most) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int count = std::stoi(text);
    if (count < least || count > most) return std::nullopt;
    return count;
}

int RunDemoCommand(const Args& args) {
    if (args.empty() || args[0].empty() || args[0].starts_with("-")) return Usage();
    DemoSize size;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return Usage();
        std::optional<int> count;
        if (args[i] == "--employees") {
            count = CountOf(args[i + 1], size.employees, kMostEmployees);
            if (count) size.employees = *count;
        } else if (args[i] == "--rows") {
            count = CountOf(args[i + 1], 1, kMostRows);
            size.rows = count;
        }
        if (!count) return Usage();
    }
    return MakeDemo(fs::absolute(args[0]).lexically_normal(), size);
}

}  // namespace kvr::tool
