// The employee import and the full reload against the company simulator.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange_fixture.h"
#include "quickbooks/exchange/employee_import.h"
#include "support/datetime.h"
#include "tables/schemas.h"

namespace kvr::test {
namespace {

using qbsim::FaultCall;

class EmployeeImportTest : public ExchangeFixture {
protected:
    // Each form callback of the import becomes a note in the screen log, so a test can compare the
    // order of UI steps with the exchange's progress lines.
    EmployeeImportTest() {
        import_.clearShowOnlyUnjoined = [this] { screen_.Note("cbRef cleared"); };
        import_.showEmployeeCount = [this](const std::string& text) { screen_.Note("lbCount1:" + text); };
        import_.showEmployeesPage = [this] { screen_.Note("page Employees"); };
        import_.showBusyPointer = [this](bool busy) { screen_.Note(busy ? "pointer busy" : "pointer normal"); };
    }

    // A company holding only these employees, configured as the company file.
    void UseCompanyWith(const std::vector<qbsim::Employee>& employees, const std::string& name = "own.qbw") {
        // A fresh US company in the test folder; an employee without a name gets its first and
        // last names joined, e.g. Ann and Lee give "Ann Lee".
        const std::string path = dir_.File(name);
        qbsim::CompanyFile::Create(path, "Own", qbsim::Edition::US);
        qbsim::CompanyFile company(path);
        for (qbsim::Employee e : employees) {
            if (e.name.empty()) e.name = e.firstName + " " + e.lastName;
            company.AddEmployee(e);
        }
        // Points the configuration at the new file, so the next import reads only these employees.
        ini_.WriteString("SPECIAL", "QBCompany", path);
    }

    // The row of the demo employee with that full name is current.
    void GotoEmployee(const std::string& name) { ASSERT_TRUE(GotoListID(mtQBEmp_, EmployeeListID(company_, name))); }

    // Stores id in the row's ID field, the link a repeated import must keep.
    void SetLink(const std::string& name, int id) {
        GotoEmployee(name);
        mtQBEmp_.Edit();
        mtQBEmp_.FieldByName("ID").SetAsInteger(id);
        mtQBEmp_.Post();
    }

    std::string Field(const std::string& name) { return mtQBEmp_.FieldByName(name).AsString(); }

    TMemTable mtQBEmp_{"mtQBEmp"};
    TMemTable mtKXEmp_{"mtKXEmp"};
    // The import under test fills mtQBEmp_, uses qbEmp.bin in the test folder as its cache file,
    // and gets mtKXEmp_ for clearing links on reload.
    EmployeeImport import_{exchange_, mtQBEmp_, dir_.File("qbEmp.bin"), false, &mtKXEmp_, {}, {}, {}, {}};
};

// The progress lines of one exchange, from opening the connection to its last line.
const std::vector<std::string> kExchangeLog{
    "progress:Open Connection", "progress:Begin Session",    "progress:Get Company File Name",
    "progress: Processing ...", "progress:End Session",      "progress:Close Connection",
    "progress:Complete ! !"};

// Concatenates the parts in order, so an expected log can be built from shared pieces.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(EmployeeImportTest, ImportAddsEveryEmployeeInTheOrderOfItsSteps) {
    LoadEmployeeList(import_);
    // The UI notes surround the exchange: the filter cleared before it; the count, page and normal
    // pointer after it. "progress:Complete" appears twice, before the page is shown and again
    // last.
    EXPECT_EQ(screen_.log, Joined({{"operation:Load New Employees", "pointer busy", "operation:Load QB Employee List",
                                    "progress:Processing", "cbRef cleared"},
                                   kExchangeLog,
                                   {"lbCount1:23 Employees", "progress:Complete", "page Employees", "pointer normal",
                                    "progress:Complete"}}));
    EXPECT_EQ(mtQBEmp_.RecordCount(), 23);
    // The import leaves the table on QBEmpIndex1.
    EXPECT_EQ(mtQBEmp_.IndexName(), "QBEmpIndex1");

    GotoEmployee("Mary O'Brien");
    EXPECT_EQ(Field("LastName"), "O'Brien");
    EXPECT_EQ(Field("FirstName"), "Mary");
    EXPECT_EQ(mtQBEmp_.FieldByName("HiredDate").AsDateTime(), EncodeDate(2012, 4, 16));
    EXPECT_EQ(Field("Addr1"), "14 Harbour Rd");
    EXPECT_EQ(Field("IsActive"), "True");
    // A newly imported row has no link yet.
    EXPECT_TRUE(mtQBEmp_.FieldByName("ID").IsNull());

    // QuickBooks' escapes are decoded in every value.
    GotoEmployee("James T Smith & Jones");
    // The escaped & in QuickBooks' answer is stored as a plain &.
    EXPECT_EQ(Field("LastName"), "Smith & Jones");
    GotoEmployee("Fran\xc3\xa7ois Lef\xc3\xa8vre");
    // Values are stored in the single-byte code page, not as the UTF-8 used in the lookup name.
    EXPECT_EQ(Field("FirstName"), "Fran\xe7ois");
    EXPECT_EQ(Field("Addr1"), "88 Rue de l'\xc9glise");

    // No hire date and no address in QuickBooks.
    GotoEmployee("Karen Robinson");
    // Missing values leave HiredDate null and Addr1 empty rather than failing.
    EXPECT_TRUE(mtQBEmp_.FieldByName("HiredDate").IsNull());
    EXPECT_EQ(Field("Addr1"), "");
}

TEST_F(EmployeeImportTest, ApostropheReferencesInAnyCaseBecomeApostrophes) {
    // Only the table is created; no exchange runs, and SetQBEmployeeNames is called directly on an
    // appended row.
    CreateQBEmployeeTable(mtQBEmp_);
    // &apos; in any letter case becomes an apostrophe; &amp;apos;, a reference without its
    // semicolon and &amp; itself stay as they are, so this function decodes apostrophes only.
    const struct {
        const char* sent;
        const char* stored;
    } cases[] = {
        {"O&apos;Brien", "O'Brien"},   {"O&APOS;Brien", "O'Brien"},     {"O&Apos;Brien", "O'Brien"},
        {"&apos;&apos;", "''"},         {"&amp;apos;", "&amp;apos;"},    {"O&apos", "O&apos"},
        {"Al &amp; Bo", "Al &amp; Bo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        mtQBEmp_.Append();
        SetQBEmployeeNames(mtQBEmp_, c.sent, c.sent);
        EXPECT_EQ(Field("LastName"), c.stored);
        EXPECT_EQ(Field("FirstName"), c.stored);
        // Cancel drops the appended row, so each case starts on a new one.
        mtQBEmp_.Cancel();
    }
}

TEST_F(EmployeeImportTest, NamesAndAddressAreCutToTheirFields) {
    qbsim::Employee e;
    e.firstName = "Maximilianoabcdefghijklmn";  // 25
    e.lastName = "Wolfeschlegelsteinhau";      // 21
    // 42 characters: the field keeps the first 41.
    e.addr1 = std::string(41, 'a') + "b";
    UseCompanyWith({e});
    LoadQBEmployees(import_);
    ASSERT_EQ(mtQBEmp_.RecordCount(), 1);
    mtQBEmp_.First();
    // First name cut to 15 characters and last name to 20, e.g. the 25 letters keep their first
    // 15.
    EXPECT_EQ(Field("FirstName"), "Maximilianoabcd");
    EXPECT_EQ(Field("LastName"), "Wolfeschlegelsteinha");
    EXPECT_EQ(Field("Addr1"), std::string(41, 'a'));
}

TEST_F(EmployeeImportTest, HireDateIsReadByThePositionsOfItsParts) {
    // Year, month and day are read at fixed positions 0-3, 5-6 and 8-9, whatever the separators;
    // e.g. "2018-3-5" gives "3-" as the month and fails, and "2018-03" gives an empty day.
    const struct {
        const char* hired;
        TDateTime stored;
        const char* error;
    } cases[] = {
        {"2019-12-31", EncodeDate(2019, 12, 31), ""},
        {"2020-02-29", EncodeDate(2020, 2, 29), ""},
        {"2018/03/05", EncodeDate(2018, 3, 5), ""},  // only the positions count
        {"2018-02-30", 0, "Invalid argument to date encode"},
        {"20x8-01-01", 0, "'20x8' is not a valid integer value"},
        {"2018-3-5", 0, "'3-' is not a valid integer value"},
        {"2018-03", 0, "'' is not a valid integer value"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hired);
        qbsim::Employee e;
        e.firstName = "Ann";
        e.lastName = "Lee";
        e.hiredDate = c.hired;
        // A new, numbered file per case, so no case reads another's employee.
        UseCompanyWith({e}, "hired" + std::to_string(++n) + ".qbw");
        // Recreated per case so each starts with an empty table.
        CreateQBEmployeeTable(mtQBEmp_);
        if (*c.error == '\0') {
            LoadQBEmployees(import_);
            ASSERT_EQ(mtQBEmp_.RecordCount(), 1);
            EXPECT_EQ(mtQBEmp_.FieldByName("HiredDate").AsDateTime(), c.stored);
        } else {
            try {
                LoadQBEmployees(import_);
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& error) {
                EXPECT_EQ(std::string(error.what()), c.error);
            }
            // A failed conversion leaves no row and the table back in Browse, not held in an
            // insert.
            EXPECT_EQ(mtQBEmp_.RecordCount(), 0);
            EXPECT_EQ(mtQBEmp_.State(), TDataSetState::Browse);
        }
    }
}

TEST_F(EmployeeImportTest, ConversionErrorEndsTheImportKeepingTheRowsBefore) {
    qbsim::Employee able, bad, cole;
    able.firstName = "Ann", able.lastName = "Able", able.hiredDate = "2015-01-01";
    // Month 13 fails after Ann's row is posted, so only her row remains and Cole is never read.
    bad.firstName = "Bert", bad.lastName = "Bad", bad.hiredDate = "2015-13-01";
    cole.firstName = "Cal", cole.lastName = "Cole", cole.hiredDate = "2015-01-03";
    UseCompanyWith({able, bad, cole});
    try {
        LoadQBEmployees(import_);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid argument to date encode");
    }
    EXPECT_EQ(Rows(mtQBEmp_, {"FirstName"}), std::vector<std::string>{"Ann"});
    EXPECT_EQ(mtQBEmp_.State(), TDataSetState::Browse);
}

TEST_F(EmployeeImportTest, RepeatedImportRefreshesValuesKeepsLinksAndAddsNoRow) {
    LoadQBEmployees(import_);
    // Links set by hand, then local edits to values the next import must overwrite.
    SetLink("Mary O'Brien", 7);
    SetLink("John Smith 2", 12);
    GotoEmployee("Robert Williams");
    mtQBEmp_.Edit();
    mtQBEmp_.FieldByName("LastName").SetAsString("Changed");
    mtQBEmp_.FieldByName("Addr1").SetAsString("Elsewhere");
    mtQBEmp_.Post();
    GotoEmployee("Karen Robinson");
    mtQBEmp_.Edit();
    mtQBEmp_.FieldByName("HiredDate").SetAsDateTime(EncodeDate(2001, 2, 3));
    mtQBEmp_.Post();

    // The second import matches the existing rows: the count stays 23, links stay and values come
    // back from QuickBooks.
    LoadQBEmployees(import_);
    EXPECT_EQ(mtQBEmp_.RecordCount(), 23);
    GotoEmployee("Mary O'Brien");
    EXPECT_EQ(mtQBEmp_.FieldByName("ID").AsInteger(), 7);
    GotoEmployee("John Smith 2");
    EXPECT_EQ(mtQBEmp_.FieldByName("ID").AsInteger(), 12);
    GotoEmployee("Robert Williams");
    EXPECT_EQ(Field("LastName"), "Williams");
    EXPECT_EQ(Field("Addr1"), "612 Pine St");
    // A record without a hire date leaves the stored one.
    GotoEmployee("Karen Robinson");
    EXPECT_EQ(mtQBEmp_.FieldByName("HiredDate").AsDateTime(), EncodeDate(2001, 2, 3));
}

TEST_F(EmployeeImportTest, NamesStoredWithEscapesAreDecodedAndKeepTheirLinks) {
    LoadQBEmployees(import_);
    // As an earlier import stored it.
    SetLink("James T Smith & Jones", 1017);
    // The last name put back in escaped form, as an earlier import stored it, with link 1017.
    mtQBEmp_.Edit();
    mtQBEmp_.FieldByName("LastName").SetAsString("Smith &amp; Jones");
    mtQBEmp_.Post();
    // Numeric references, decimal and hex, in any value of a record.
    manager_.rewrite = [](std::string response) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"<FirstName>Mary<", "<FirstName>M&#97;r&#x79;<"},
                                       {"14 Harbour Rd", "14 H&#X61;rbour &#x141;&#8364;"}}) {
            // Only the first occurrence is replaced; text that is not found leaves the answer as
            // it was.
            const std::size_t at = response.find(from);
            if (at != std::string::npos) response.replace(at, from.size(), to);
        }
        return response;
    };

    LoadQBEmployees(import_);
    EXPECT_EQ(mtQBEmp_.RecordCount(), 23);
    GotoEmployee("James T Smith & Jones");
    // The escaped stored name is matched and decoded, keeping its row and link rather than adding
    // a second row.
    EXPECT_EQ(Field("LastName"), "Smith & Jones");
    EXPECT_EQ(mtQBEmp_.FieldByName("ID").AsInteger(), 1017);
    GotoEmployee("Mary O'Brien");
    EXPECT_EQ(Field("FirstName"), "Mary");
    EXPECT_EQ(Field("Addr1"), "14 Harbour ?\x80");
}

// A company with more employees than one answer holds. In name order: 9,998
// "Adams" first, then the last one of the first page, whose name holds an
// escaped "&" and a letter Windows-1252 lacks, then two more named so that
// a FromName escaped twice ("Smith &amp;amp; ...") would pass over them.
class EmployeePagesTest : public EmployeeImportTest {
protected:
    // Adds adams employees named "Adams" plus a number, then the given names with the last name
    // "Smith & Jones", all within one transaction.
    void UseCompanyOf(int adams, const std::vector<std::string>& after) {
        const std::string path = dir_.File("big.qbw");
        qbsim::CompanyFile::Create(path, "Big", qbsim::Edition::US);
        qbsim::CompanyFile company(path);
        company.BeginTransaction();
        for (int i = 1; i <= adams; ++i) {
            // 100000 + i with its leading 1 removed gives five digits, e.g. i = 7 gives "00007",
            // so the names sort by number.
            const std::string number = std::to_string(100000 + i).substr(1);  // five digits
            AddNamed(company, "Adams " + number, "Adams", "Pat");
        }
        for (const std::string& name : after) AddNamed(company, name, "Smith & Jones", "Ann");
        company.Commit();
        ini_.WriteString("SPECIAL", "QBCompany", path);
    }

    static void AddNamed(qbsim::CompanyFile& company, const std::string& name, const std::string& last,
                         const std::string& first) {
        qbsim::Employee e;
        e.name = name;
        e.lastName = last;
        e.firstName = first;
        company.AddEmployee(e);
    }

    // The requests sent, each cut to what lies between its request element's tags.
    std::vector<std::string> QueryBodies() {
        // Cuts each sent request from "<EmployeeQueryRq" up to its closing tag and removes CR, LF
        // and blanks, which is why the expectations read "EmployeeQueryRqrequestID".
        std::vector<std::string> bodies;
        for (const std::string& request : manager_.requests) {
            const std::size_t start = request.find("<EmployeeQueryRq");
            const std::size_t end = request.find("</EmployeeQueryRq>");
            std::string body = request.substr(start, end - start);
            std::erase_if(body, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
            bodies.push_back(body);
        }
        return bodies;
    }
};

// The entries of the screen's log that start with prefix.
std::vector<std::string> LogEntries(const RecordingScreen& screen, const std::string& prefix) {
    // rfind at position 0 matches only entries that begin with prefix.
    std::vector<std::string> entries;
    for (const std::string& entry : screen.log)
        if (entry.rfind(prefix, 0) == 0) entries.push_back(entry);
    return entries;
}

TEST_F(EmployeePagesTest, FullPageIsFollowedFromTheLastNameUntilAPageIsNotFull) {
    // 9998 Adams plus the first name after them fill the first answer of 9999; the second request,
    // from "Smith & Jones", returns that name again and the two others.
    UseCompanyOf(9998, {"Smith & Jones \xc5\x81ukasz", "Smith & Jr 1", "Smith & Jr 2"});
    LoadQBEmployees(import_);

    // 9998 + 3 = 10001 rows: the name that both pages return is stored once.
    EXPECT_EQ(mtQBEmp_.RecordCount(), 10001);
    // The count is shown once, after the last page.
    EXPECT_EQ(LogEntries(screen_, "lbCount1:"), std::vector<std::string>{"lbCount1:10001 Employees"});
    // The first request as it always was; the next from the name received,
    // cut before the letter that came back as "?", escaped once.
    EXPECT_EQ(QueryBodies(),
              (std::vector<std::string>{
                  "<EmployeeQueryRqrequestID=\"1\"><MaxReturned>9999</MaxReturned>",
                  "<EmployeeQueryRqrequestID=\"1\"><MaxReturned>9999</MaxReturned><NameRangeFilter>"
                  "<FromName>Smith&amp;Jones</FromName></NameRangeFilter>"}));
    EXPECT_EQ(Rows(mtQBEmp_, {"LastName", "FirstName"}).back(), "Smith & Jones|Ann");
    // All three later names are stored, one from the first page and two from the second.
    int smiths = 0;
    for (const std::string& row : Rows(mtQBEmp_, {"LastName"})) smiths += row == "Smith & Jones";
    EXPECT_EQ(smiths, 3);
}

TEST_F(EmployeePagesTest, LastNameOfAPageWholeInLettersTheCodePageLacksGoesOnFromTheNameBefore) {
    // Both names after the Adams begin with a letter the code page lacks, so cutting the first
    // page's last name at it leaves nothing, and the next request starts from the name before it.
    UseCompanyOf(9998, {"\xc5\x81ukasz 1", "\xc5\x81ukasz 2"});
    LoadQBEmployees(import_);

    // 9998 + 2 = 10000: the second page repeats Adams 09998 and the first of the two, and only the
    // last one is new.
    EXPECT_EQ(mtQBEmp_.RecordCount(), 10000);
    const std::vector<std::string> bodies = QueryBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(bodies[1].ends_with("<FromName>Adams09998</FromName></NameRangeFilter>")) << bodies[1];
}

TEST_F(EmployeePagesTest, PageBringingNothingNewEndsTheImport) {
    // Exactly one page: the second answer holds only the last name again.
    UseCompanyOf(9998, {"Smith & Jones \xc5\x81ukasz"});
    LoadQBEmployees(import_);

    // 9998 + 1 fills the first page exactly; the second request brings only that name again, which
    // adds nothing, so the import ends after two requests.
    EXPECT_EQ(mtQBEmp_.RecordCount(), 9999);
    EXPECT_EQ(QueryBodies().size(), 2u);
    EXPECT_EQ(LogEntries(screen_, "lbCount1:"), std::vector<std::string>{"lbCount1:9999 Employees"});
}

TEST_F(EmployeeImportTest, NoCompanyFileStoresNothingAndStillCounts) {
    ini_.WriteString("SPECIAL", "QBCompany", "");
    // The error box comes, yet the UI steps still run around it, down to a count of 0.
    screen_.ExpectBox("Company File not Setup", TMessageKind::Error);
    LoadEmployeeList(import_);
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_EQ(screen_.log,
              (std::vector<std::string>{"operation:Load New Employees", "pointer busy",
                                        "operation:Load QB Employee List", "progress:Processing", "cbRef cleared",
                                        "box:Company File not Setup", "lbCount1:0 Employees", "progress:Complete",
                                        "page Employees", "pointer normal", "progress:Complete"}));
    EXPECT_EQ(mtQBEmp_.RecordCount(), 0);
}

TEST_F(EmployeeImportTest, ExchangeErrorReachesTheCallerWithThePointerNormal) {
    // BeginSession fails; the error leaves LoadEmployeeList with the pointer set back to normal
    // and the Employees page never shown.
    FailCall(FaultCall::BeginSession, kQBErrCannotStart);
    try {
        LoadEmployeeList(import_);
        ADD_FAILURE() << "no error";
    } catch (const EQBSessionError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not start QuickBooks.");
    }
    EXPECT_EQ(screen_.log.back(), "pointer normal");
    EXPECT_EQ(std::count(screen_.log.begin(), screen_.log.end(), "page Employees"), 0);
    EXPECT_EQ(mtQBEmp_.RecordCount(), 0);
}

TEST_F(EmployeeImportTest, UnderASortIndexKnownEmployeesAreNotRefreshedButNewOnesAdded) {
    LoadQBEmployees(import_);
    GotoEmployee("Robert Williams");
    mtQBEmp_.Edit();
    mtQBEmp_.FieldByName("FirstName").SetAsString("Bob");
    mtQBEmp_.Post();
    // A sort on LastName replaces the named index; under it a repeated import only adds rows, so
    // the edited first name "Bob" survives.
    mtQBEmp_.SortOn("LastName");
    qbsim::Employee newcomer;
    newcomer.firstName = "Nora";
    newcomer.lastName = "Newman";
    newcomer.name = "Nora Newman";
    // Added to the company after the first import; its returned ListID finds its new row.
    const std::string newID = qbsim::CompanyFile(company_).AddEmployee(newcomer);

    LoadQBEmployees(import_);
    EXPECT_EQ(mtQBEmp_.RecordCount(), 24);
    EXPECT_EQ(mtQBEmp_.IndexName(), "");  // still the sort index
    GotoEmployee("Robert Williams");
    EXPECT_EQ(Field("FirstName"), "Bob");
    ASSERT_TRUE(GotoListID(mtQBEmp_, newID));
    EXPECT_EQ(Field("LastName"), "Newman");
}

class ReloadTest : public EmployeeImportTest {
protected:
    // Starts from a full import, one link on Mary's row, a cache file the reload must delete and
    // three time system rows with ListIds, then empties the log so each test sees only the
    // reload's entries.
    void SetUp() override {
        LoadQBEmployees(import_);
        SetLink("Mary O'Brien", 7);
        dir_.Write("qbEmp.bin", "cache");
        mtKXEmp_.FieldDefs.Add("Id", FieldType::Integer);
        mtKXEmp_.FieldDefs.Add("Last Name", FieldType::String, 20);
        mtKXEmp_.FieldDefs.Add("ListId", FieldType::String, 20);
        mtKXEmp_.CreateTable();
        mtKXEmp_.Open();
        for (int id : {1, 2, 3}) {
            mtKXEmp_.Append();
            mtKXEmp_.FieldByName("Id").SetAsInteger(id);
            // ListIds run from 80000001-1 to 80000003-1, e.g. id 2 gives "80000002-1".
            mtKXEmp_.FieldByName("ListId").SetAsString("8000000" + std::to_string(id) + "-1");
            mtKXEmp_.Post();
        }
        screen_.log.clear();
    }
    // The ListId of each time system row, in table order.
    std::vector<std::string> TimeSystemLinks() { return Rows(mtKXEmp_, {"ListId"}); }
};

TEST_F(ReloadTest, AnswerNoChangesNothing) {
    // The answer false declines the reload.
    screen_.ExpectBox(std::string(kReloadQBEmployeesQuestion), TMessageKind::Confirmation, false);
    // TMarlo mode is set, so declining must leave the time system links too.
    import_.flagTMarlo = true;
    ReloadQBEmployees(import_);
    EXPECT_TRUE(screen_.AllBoxesShown());
    // Only the question is logged; no import starts.
    EXPECT_EQ(screen_.log, std::vector<std::string>{"box:" + std::string(kReloadQBEmployeesQuestion)});
    EXPECT_TRUE(std::filesystem::exists(import_.fnQBEmp));
    EXPECT_EQ(mtQBEmp_.RecordCount(), 23);
    GotoEmployee("Mary O'Brien");
    EXPECT_EQ(mtQBEmp_.FieldByName("ID").AsInteger(), 7);
    EXPECT_EQ(TimeSystemLinks(), (std::vector<std::string>{"80000001-1", "80000002-1", "80000003-1"}));
}

TEST_F(ReloadTest, AnswerYesDropsCacheAndLinksAndImportsAfresh) {
    screen_.ExpectBox(std::string(kReloadQBEmployeesQuestion), TMessageKind::Confirmation, true);
    ReloadQBEmployees(import_);
    EXPECT_TRUE(screen_.AllBoxesShown());
    EXPECT_FALSE(std::filesystem::exists(import_.fnQBEmp));
    EXPECT_EQ(mtQBEmp_.RecordCount(), 23);
    EXPECT_EQ(mtQBEmp_.RecNo(), 0);
    // Every link is dropped, Mary's 7 included.
    for (mtQBEmp_.First(); !mtQBEmp_.Eof(); mtQBEmp_.Next()) EXPECT_TRUE(mtQBEmp_.FieldByName("ID").IsNull());
    EXPECT_EQ(screen_.log.at(1), "operation:Load New Employees");
    EXPECT_EQ(screen_.log.back(), "progress:Complete");
    // Outside TMarlo mode the links live on the QuickBooks side only.
    EXPECT_EQ(TimeSystemLinks(), (std::vector<std::string>{"80000001-1", "80000002-1", "80000003-1"}));
    // pumps stays 0 outside TMarlo mode, while it reaches 3 with three cleared rows in the next
    // test.
    EXPECT_EQ(screen_.pumps, 0);
}

TEST_F(ReloadTest, InTMarloModeTheTimeSystemLinksAreCleared) {
    import_.flagTMarlo = true;
    // With the cursor on the last row, all three ListIds must still be cleared.
    mtKXEmp_.Last();
    screen_.ExpectBox(std::string(kReloadQBEmployeesQuestion), TMessageKind::Confirmation, true);
    ReloadQBEmployees(import_);
    EXPECT_EQ(TimeSystemLinks(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(screen_.pumps, 3);
    EXPECT_EQ(mtQBEmp_.RecordCount(), 23);
}

TEST_F(ReloadTest, InTMarloModeWithoutTimeSystemListThereIsNothingToClear) {
    import_.flagTMarlo = true;
    // A closed time system table is passed over; the reload still imports all 23 employees.
    mtKXEmp_.Close();
    screen_.ExpectBox(std::string(kReloadQBEmployeesQuestion), TMessageKind::Confirmation, true);
    ReloadQBEmployees(import_);
    EXPECT_EQ(mtQBEmp_.RecordCount(), 23);
}

}  // namespace
}  // namespace kvr::test
