// kvrtool demo: makes a program folder from which the program runs at once,
// as a customer's would look on the first day: the simulator's demo
// QuickBooks company, the configuration naming it, Korvex's employee list
// and Korvex's payroll export of last week (Monday to Friday).
//   kvrtool demo DIR
//
// Korvex knows most of the company's employees by the same names and hire
// dates, but not all, as in real life: one is a new hire QuickBooks does not
// have yet, and three are spelled or dated differently on the two sides, so
// that Auto Link leaves them to be linked by hand. The payroll uses the earn
// codes REG, OT, VAC and SICK, which the wage types do not carry until the
// operator gives them (set-eid).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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

int Usage() {
    std::fputs("usage: kvrtool demo DIR\n", stderr);
    return 2;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

// ---- Korvex's employees

struct KorvexEmployee {
    int id;
    const char* lastName;  // Windows-1252
    const char* firstName;
    int hireYear, hireMonth, hireDay;  // year 0: hired on the Monday of the payroll week
    const char* dept;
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

TDateTime HireDate(const KorvexEmployee& employee, TDateTime weekStart) {
    return employee.hireYear == 0 ? weekStart
                                  : EncodeDate(employee.hireYear, employee.hireMonth, employee.hireDay);
}

// The list as Korvex exports it, in the CSV table format.
void WriteEmployeeList(const std::string& path, TDateTime weekStart) {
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
    for (const KorvexEmployee& employee : kEmployees) {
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

void AppendTime(TMemTable& pay, const KorvexEmployee& employee, const char* earn, TDateTime date, int minutes) {
    if (minutes <= 0) return;
    pay.Append();
    pay.FieldByName("Id").SetAsInteger(employee.id);
    pay.FieldByName("Dept").SetAsString(employee.dept);
    pay.FieldByName("Earn").SetAsString(earn);
    pay.FieldByName("Date").SetAsDateTime(date);
    pay.FieldByName("Time").SetAsInteger(minutes);
    pay.FieldByName("Hours").SetAsFloat(minutes / 60.0);
    pay.Post();
}

// One row per employee, earn code and day, day by day as Korvex exports
// them. Start-up finds the employee list first and then reads the payroll
// in the CSV table format as well.
void WritePayroll(const std::string& path, TDateTime weekStart) {
    TMemTable pay("mtPay");
    pay.DefaultFormat = TableFormat::Csv;
    CreatePayrollTable(pay, 1);
    for (int weekday = 0; weekday < kWorkDays; ++weekday) {
        const TDateTime date = weekStart + weekday;
        for (const KorvexEmployee& employee : kEmployees) {
            const OtherDay* other = OtherDayOf(employee.id, weekday);
            AppendTime(pay, employee, "REG", date, other ? other->regularMinutes : kFullDay);
            if (other && other->earn) AppendTime(pay, employee, other->earn, date, other->minutes);
        }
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

void WriteCompany(const std::string& path) {
    qbsim::CompanyFile::Create(path, "Korvex Demo Company", qbsim::Edition::CA);
    qbsim::CompanyFile company(path);
    qbsim::AddDemoLists(company);
}

#else

constexpr bool kHaveSimulator = false;

void WriteCompany(const std::string&) {}

#endif

int MakeDemo(const fs::path& folder) {
    if (!kHaveSimulator) return Failure("The QuickBooks company simulator is not available in this build.");
    if (const std::string problem = FolderProblem(folder); !problem.empty()) return Failure(problem);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Failure("Cannot create the folder \"" + folder.string() + "\". " + error.message());

    // The simulator takes UTF-8 paths, the program its own spelling.
    const std::u8string companyUtf8 = (folder / kCompanyFileName).u8string();
    const std::string company = PathFromFs(folder / kCompanyFileName);
    const TDateTime weekStart = LastWeekMonday();
    try {
        WriteCompany(std::string(companyUtf8.begin(), companyUtf8.end()));
        // The program asks for the Canadian edition of qbXML unless told
        // otherwise, as the company above is.
        TIniFile(PathFromFs(folder / "KVRTime.cfg")).WriteString("SPECIAL", "QBCompany", company);
        WriteEmployeeList(PathFromFs(folder / "kxEmp.bin"), weekStart);
        WritePayroll(PathFromFs(folder / "qbData.bin"), weekStart);
    } catch (const Exception& e) {
        return Failure(AnsiToUtf8(e.what()));
    }
    return 0;
}

}  // namespace

int RunDemoCommand(const Args& args) {
    if (args.size() != 1 || args[0].empty() || args[0].starts_with("-")) return Usage();
    return MakeDemo(fs::absolute(args[0]).lexically_normal());
}

}  // namespace kvr::tool
