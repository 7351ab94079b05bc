// What the simulated company accepts and how it refuses, request by request.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quickbooks/sim/sim_session_manager.h"
#include "qb_test_company.h"

namespace kvr::test {
namespace {

using qbsim::Edition;

// Each test opens a session on a fresh demo company. It first looks up the ListIDs of an active
// employee, an inactive one and the Regular Pay item, which the requests refer to. TearDown ends
// the session and closes the connection.
class SimulatorRequest : public testing::Test {
protected:
    void SetUp() override {
        company_ = MakeDemoCompany(dir_);
        smith_ = EmployeeListID(company_, "John Smith");
        inactive_ = EmployeeListID(company_, "Thomas Martin");
        regular_ = WageItemListID(company_, "Regular Pay");
        manager_.OpenConnection("", "Korvex Payroll Interface");
        manager_.BeginSession(company_, omDontCare);
    }
    void TearDown() override {
        manager_.EndSession();
        manager_.CloseConnection();
    }

    // Sends one document and returns the whole response text.
    std::string Send(const std::string& text) { return manager_.DoRequestsFromXMLString(text)->ToXMLString(); }

    // Reads the stored time entries straight from the company file, so the checks see what was
    // stored, not what the response claims.
    std::vector<qbsim::TimeEntry> Entries() { return qbsim::CompanyFile(company_).TimeEntries(); }

    TempDir dir_;
    std::string company_, smith_, inactive_, regular_;
    qbsim::SimSessionManager manager_;
};

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Replaces each double quote with "&quot;" and copies every other byte unchanged, matching how a
// status message appears inside the quoted statusMessage attribute.
std::string QuotesEscaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
}

// Eight hours thirty gives 8 * 3600 + 30 * 60 = 30600 seconds. The response writes the duration
// back with its seconds part, PT8H30M0S, and names the employee by full name next to the ListID
// sent.
TEST_F(SimulatorRequest, AcceptedTimeEntryIsStoredAndAnsweredWithItsTransaction) {
    const std::string response = Send(Envelope(TimeAdd("2018-03-05", smith_, "PT8H30M", regular_), "continueOnError"));
    EXPECT_TRUE(Contains(response, "<TimeTrackingAddRs requestID=\"1\" statusCode=\"0\" statusSeverity=\"Info\" "
                                   "statusMessage=\"Status OK\">"))
        << response;
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(Contains(response, "<TxnID>" + entries[0].txnID + "</TxnID>"));
    EXPECT_TRUE(Contains(response, "<Duration>PT8H30M0S</Duration>"));
    EXPECT_TRUE(Contains(response, "<FullName>John Smith</FullName>"));
    EXPECT_EQ(entries[0].txnDate, "2018-03-05");
    EXPECT_EQ(entries[0].durationSeconds, 8 * 3600 + 30 * 60);
    EXPECT_EQ(entries[0].entityListID, smith_);
    EXPECT_EQ(entries[0].payrollItemListID, regular_);
    EXPECT_EQ(entries[0].billableStatus, "NotBillable");
}

// The simulator does no duplicate detection: the same document sent twice stores two entries, each
// with its own TxnID and TxnNumber.
TEST_F(SimulatorRequest, SameEntrySentTwiceIsStoredTwiceWithDistinctIDs) {
    const std::string request = Envelope(TimeAdd("2018-03-05", smith_, "PT8H", regular_), "continueOnError");
    Send(request);
    Send(request);
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].txnID, entries[1].txnID);
    EXPECT_NE(entries[0].txnNumber, entries[1].txnNumber);
}

// Each case is one refused request, sent with continueOnError. The answer is a self-closing
// response element with severity Error and the code shown: 3140 for a reference to a missing or
// inactive record, 3020 for a date, 3035 for a duration.
TEST_F(SimulatorRequest, TimeEntryRefusalsCarryQuickBooksStatus) {
    struct Case {
        const char* name;
        std::string body;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"unknown employee", TimeAdd("2018-03-05", "80000999-1", "PT8H", regular_), 3140,
         "There is an invalid reference to QuickBooks Entity \"80000999-1\" in the Time Tracking."},
        {"inactive employee", TimeAdd("2018-03-05", inactive_, "PT8H", regular_), 3140,
         "There is an invalid reference to QuickBooks Entity \"" + inactive_ + "\" in the Time Tracking."},
        {"unknown wage item", TimeAdd("2018-03-05", smith_, "PT8H", "80000999-2"), 3140,
         "There is an invalid reference to QuickBooks Payroll Item Wage \"80000999-2\" in the Time Tracking."},
        {"no such day", TimeAdd("2018-02-29", smith_, "PT8H", regular_), 3020,
         "There was an error when converting the date value \"2018-02-29\" in the field \"TxnDate\"."},
        {"date in another form", TimeAdd("05/03/2018", smith_, "PT8H", regular_), 3020,
         "There was an error when converting the date value \"05/03/2018\" in the field \"TxnDate\"."},
        {"duration without parts", TimeAdd("2018-03-05", smith_, "PT", regular_), 3035,
         "There was an error when converting the time interval \"PT\" in the field \"Duration\"."},
        {"zero duration", TimeAdd("2018-03-05", smith_, "PT0H0M", regular_), 3035,
         "There was an error when converting the time interval \"PT0H0M\" in the field \"Duration\"."},
        {"negative duration", TimeAdd("2018-03-05", smith_, "-PT1H", regular_), 3035,
         "There was an error when converting the time interval \"-PT1H\" in the field \"Duration\"."},
        {"parts out of order", TimeAdd("2018-03-05", smith_, "PT30M8H", regular_), 3035,
         "There was an error when converting the time interval \"PT30M8H\" in the field \"Duration\"."},
        {"duration overflow", TimeAdd("2018-03-05", smith_, "PT99999999999999999999H", regular_), 3035,
         "There was an error when converting the time interval \"PT99999999999999999999H\" in the field \"Duration\"."},
        {"customer the company lacks",
         "<TimeTrackingAddRq requestID=\"1\"><TimeTrackingAdd><TxnDate>2018-03-05</TxnDate><EntityRef><ListID>" +
             smith_ + "</ListID></EntityRef><CustomerRef><FullName>Acme</FullName></CustomerRef>"
                      "<Duration>PT1H</Duration></TimeTrackingAdd></TimeTrackingAddRq>",
         3140, "There is an invalid reference to QuickBooks Customer \"Acme\" in the Time Tracking."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string response = Send(Envelope(c.body, "continueOnError"));
        const std::string expected = "<TimeTrackingAddRs requestID=\"1\" statusCode=\"" + std::to_string(c.code) +
                                     "\" statusSeverity=\"Error\" statusMessage=\"" +
                                     QuotesEscaped(c.message) + "\" />";
        EXPECT_TRUE(Contains(response, expected)) << response;
    }
    // Across all refused requests, nothing was stored.
    EXPECT_TRUE(Entries().empty());
}

// Minutes above 59 are accepted (PT90M = 5400 s), as are a leading "+" and a seconds part;
// PT1H1M1S gives 3600 + 60 + 1 = 3661. Entries come back in the order they were sent, so index i
// matches case i.
TEST_F(SimulatorRequest, DurationFormsAccepted) {
    const struct {
        const char* text;
        std::int64_t seconds;
    } cases[] = {{"PT8H30M", 30600}, {"PT8H", 28800}, {"PT45M", 2700}, {"PT90M", 5400}, {"PT1S", 1},
                 {"+PT2H", 7200},    {"PT1H1M1S", 3661}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string response = Send(Envelope(TimeAdd("2018-03-05", smith_, c.text, regular_)));
        EXPECT_TRUE(Contains(response, "statusCode=\"0\"")) << response;
    }
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), std::size(cases));
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].durationSeconds, cases[i].seconds);
}

// These documents fail the whole call with kQBErrParse, and no response is returned. The checks
// are at schema level: element order, required elements, allowed values, a MaxReturned that is a
// whole number above zero, a ListID that excludes filters, and FromName placed before ToName.
TEST_F(SimulatorRequest, WholeCallFailsOnRequestsQuickBooksCannotParse) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string add = TimeAdd("2018-03-05", smith_, "PT8H", regular_);
    const std::string query = "<EmployeeQueryRq requestID=\"1\"></EmployeeQueryRq>";
    const Case cases[] = {
        {"not XML", "hello"},
        {"unclosed element", Envelope("<EmployeeQueryRq requestID=\"1\">")},
        {"no version line", "<?xml version=\"1.0\" ?>\n<QBXML><QBXMLMsgsRq onError=\"stopOnError\">" + query +
                                "</QBXMLMsgsRq></QBXML>"},
        {"unknown version form", Envelope(query, "stopOnError", "<!DOCTYPE QBXML SYSTEM 'qbxml.dtd'>")},
        {"version line after root", "<QBXML><QBXMLMsgsRq onError=\"stopOnError\">" + query +
                                        "</QBXMLMsgsRq></QBXML>\n<?qbxml version=\"13.0\"?>"},
        {"no onError", "<?qbxml version=\"13.0\"?><QBXML><QBXMLMsgsRq>" + query + "</QBXMLMsgsRq></QBXML>"},
        {"unknown onError", Envelope(query, "ignoreErrors")},
        {"unknown request", Envelope("<InvoiceAddRq requestID=\"1\"/>")},
        {"unknown element in request",
         Envelope("<EmployeeQueryRq requestID=\"1\"><Colour>red</Colour></EmployeeQueryRq>")},
        {"elements out of schema order",
         Envelope("<TimeTrackingAddRq requestID=\"1\"><TimeTrackingAdd><EntityRef><ListID>" + smith_ +
                  "</ListID></EntityRef><TxnDate>2018-03-05</TxnDate><Duration>PT8H</Duration>"
                  "</TimeTrackingAdd></TimeTrackingAddRq>")},
        {"required Duration missing",
         Envelope("<TimeTrackingAddRq requestID=\"1\"><TimeTrackingAdd><EntityRef><ListID>" + smith_ +
                  "</ListID></EntityRef></TimeTrackingAdd></TimeTrackingAddRq>")},
        {"BillableStatus outside its values",
         Envelope(TimeAdd("2018-03-05", smith_, "PT8H", regular_, "<BillableStatus>Maybe</BillableStatus>"))},
        {"MaxReturned not a number",
         Envelope("<EmployeeQueryRq requestID=\"1\"><MaxReturned>all</MaxReturned></EmployeeQueryRq>")},
        {"MaxReturned zero", Envelope("<EmployeeQueryRq requestID=\"1\"><MaxReturned>0</MaxReturned></EmployeeQueryRq>")},
        {"ActiveStatus outside its values",
         Envelope("<EmployeeQueryRq requestID=\"1\"><ActiveStatus>Some</ActiveStatus></EmployeeQueryRq>")},
        {"identifiers with a filter",
         Envelope("<EmployeeQueryRq requestID=\"1\"><ListID>" + smith_ +
                  "</ListID><MaxReturned>5</MaxReturned></EmployeeQueryRq>")},
        {"name range before MaxReturned",
         Envelope("<EmployeeQueryRq requestID=\"1\"><NameRangeFilter><FromName>A</FromName></NameRangeFilter>"
                  "<MaxReturned>5</MaxReturned></EmployeeQueryRq>")},
        {"ToName before FromName",
         Envelope("<EmployeeQueryRq requestID=\"1\"><NameRangeFilter><ToName>B</ToName><FromName>A</FromName>"
                  "</NameRangeFilter></EmployeeQueryRq>")},
        {"name range with identifiers",
         Envelope("<EmployeeQueryRq requestID=\"1\"><ListID>" + smith_ +
                  "</ListID><NameRangeFilter><FromName>A</FromName></NameRangeFilter></EmployeeQueryRq>")},
        {"unknown attribute", Envelope("<EmployeeQueryRq requestID=\"1\" colour=\"red\"/>")},
        {"malformed UTF-8", Envelope("<EmployeeQueryRq requestID=\"\xff\"/>")},
        {"good request after a bad one", Envelope(add + "<Bogus/>", "continueOnError")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectQBError([&] { Send(c.text); }, kQBErrParse,
                      "QuickBooks found an error when parsing the provided XML text stream.");
    }
    EXPECT_TRUE(Entries().empty());
}

TEST_F(SimulatorRequest, RequestCutAtEveryLengthFailsAsParseError) {
    const std::string whole = Envelope(TimeAdd("2018-03-05", smith_, "PT8H", regular_));
    // complete is the offset just past the closing QBXML tag. Every shorter prefix, down to the
    // empty text, must fail to parse.
    const std::size_t complete = whole.rfind("</QBXML>") + std::string_view("</QBXML>").size();
    for (std::size_t length = 0; length < complete; ++length) {
        SCOPED_TRACE(length);
        ExpectQBError([&] { Send(whole.substr(0, length)); }, kQBErrParse,
                      "QuickBooks found an error when parsing the provided XML text stream.");
    }
    // Exactly one entry is stored, from the complete document, so none of the refused prefixes
    // stored anything.
    EXPECT_TRUE(Contains(Send(whole.substr(0, complete)), "statusCode=\"0\""));
    EXPECT_EQ(Entries().size(), 1u);
}

// A US company accepts the US document type and the "13.0" instruction. It refuses the CA forms
// and an unknown version with kQBErrVersion, and the Canadian company below does the reverse.
TEST_F(SimulatorRequest, VersionLineMustFitTheEdition) {
    const std::string query = "<EmployeeQueryRq requestID=\"1\"/>";
    const char* version = "The version of QBXML that was requested is not supported or is unknown.";
    const struct {
        const char* name;
        std::string_view line;
        bool accepted;
    } usCases[] = {
        {"US document type", kUSDoctype, true},
        {"US instruction", "<?qbxml version=\"13.0\"?>", true},
        {"CA document type", kCADoctype, false},
        {"CA instruction", "<?qbxml version=\"CA13.0\"?>", false},
        {"unsupported version", "<?qbxml version=\"99.0\"?>", false},
    };
    for (const auto& c : usCases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) EXPECT_TRUE(Contains(Send(Envelope(query, "stopOnError", c.line)), "statusCode=\"0\""));
        else ExpectQBError([&] { Send(Envelope(query, "stopOnError", c.line)); }, kQBErrVersion, version);
    }

    // The Canadian company has its own directory and its own manager, because the fixture's
    // session is bound to the US demo file.
    TempDir caDir;
    const std::string ca = MakeDemoCompany(caDir, Edition::CA);
    qbsim::SimSessionManager canadian;
    canadian.OpenConnection("", "Korvex Payroll Interface");
    canadian.BeginSession(ca, omDontCare);
    EXPECT_TRUE(Contains(canadian.DoRequestsFromXMLString(Envelope(query, "stopOnError", kCADoctype))->ToXMLString(),
                         "statusCode=\"0\""));
    ExpectQBError([&] { canadian.DoRequestsFromXMLString(Envelope(query, "stopOnError", kUSDoctype)); },
                  kQBErrVersion, version);
    canadian.EndSession();
    canadian.CloseConnection();
}

// The versions between the SupportedQBXMLVersion tags, in answer order.
std::vector<std::string> SupportedVersions(const std::string& response) {
    const std::string open = "<SupportedQBXMLVersion>", close = "</SupportedQBXMLVersion>";
    std::vector<std::string> versions;
    // Each search restarts past the opening tag it just found. A missing closing tag stops the
    // scan instead of reading past the text.
    for (std::size_t at = response.find(open); at != std::string::npos; at = response.find(open, at)) {
        at += open.size();
        const std::size_t end = response.find(close, at);
        if (end == std::string::npos) break;
        versions.push_back(response.substr(at, end - at));
    }
    return versions;
}

// HostQueryRq names the versions a company of the edition takes, and each of
// them is taken.
TEST_F(SimulatorRequest, HostQueryNamesTheVersionsOfTheEdition) {
    const std::string host = "<HostQueryRq requestID=\"4\"/>";
    const std::string query = "<EmployeeQueryRq requestID=\"1\"/>";
    TempDir companies;
    const struct {
        Edition edition;
        std::string_view line;
        std::vector<std::string> versions;
    } cases[] = {
        {Edition::US, kUSDoctype, {"9.0", "13.0"}},
        {Edition::CA, kCADoctype, {"CA9.0", "CA13.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qbsim::EditionName(c.edition));
        qbsim::SimSessionManager manager;
        manager.OpenConnection("", "Korvex Payroll Interface");
        // Both companies are created in the one directory, each given its edition's name as well.
        manager.BeginSession(MakeDemoCompany(companies, c.edition, qbsim::EditionName(c.edition)), omDontCare);
        const std::string response =
            manager.DoRequestsFromXMLString(Envelope(host, "stopOnError", c.line))->ToXMLString();
        EXPECT_TRUE(Contains(response, "<HostQueryRs requestID=\"4\" statusCode=\"0\" statusSeverity=\"Info\""))
            << response;
        EXPECT_EQ(SupportedVersions(response), c.versions);
        // Every version HostQueryRs advertises must then be accepted as a qbxml instruction line
        // by the same company.
        for (const std::string& version : c.versions) {
            SCOPED_TRACE(version);
            const std::string line = "<?qbxml version=\"" + version + "\"?>";
            EXPECT_TRUE(Contains(manager.DoRequestsFromXMLString(Envelope(query, "stopOnError", line))->ToXMLString(),
                                 "statusCode=\"0\""));
        }
        // HostQueryRq takes no child elements, so adding one makes the whole call a parse error.
        const std::string withChild = "<HostQueryRq requestID=\"4\"><X/></HostQueryRq>";
        ExpectQBError([&] { manager.DoRequestsFromXMLString(Envelope(withChild, "stopOnError", c.line)); },
                      kQBErrParse, "QuickBooks found an error when parsing the provided XML text stream.");
        manager.EndSession();
        manager.CloseConnection();
    }
}

// The document holds good, bad (February 30), good. stopOnError answers the first two and stores
// 1. continueOnError answers all three and stores 2. rollbackOnError answers two and stores 0, so
// the first good entry is undone.
TEST_F(SimulatorRequest, OnErrorDecidesWhatFollowsAFailedRequest) {
    const std::string bad = TimeAdd("2018-02-30", smith_, "PT1H", regular_);
    const std::string good = TimeAdd("2018-03-01", smith_, "PT1H", regular_);
    const struct {
        const char* mode;
        int responses;
        std::size_t stored;
    } cases[] = {{"stopOnError", 2, 1}, {"continueOnError", 3, 2}, {"rollbackOnError", 2, 0}};
    // The company keeps every entry across the cases, so before carries the running total, and
    // each case is measured by the difference.
    std::size_t before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string response = Send(Envelope(good + bad + good, c.mode));
        std::size_t count = 0;
        for (std::size_t at = response.find("<TimeTrackingAddRs"); at != std::string::npos;
             at = response.find("<TimeTrackingAddRs", at + 1))
            ++count;
        EXPECT_EQ(count, static_cast<std::size_t>(c.responses)) << response;
        const std::size_t now = Entries().size();
        EXPECT_EQ(now - before, c.stored);
        before = now;
    }
}

TEST_F(SimulatorRequest, ListQueriesFollowActiveStatusAndMaxReturned) {
    const struct {
        const char* name;
        std::string body;
        int records;
    } cases[] = {
        {"employees, active by default", "<EmployeeQueryRq requestID=\"1\"/>", 23},
        {"employees, all", "<EmployeeQueryRq requestID=\"1\"><ActiveStatus>All</ActiveStatus></EmployeeQueryRq>", 25},
        {"employees, inactive",
         "<EmployeeQueryRq requestID=\"1\"><ActiveStatus>InactiveOnly</ActiveStatus></EmployeeQueryRq>", 2},
        {"employees, at most 5", "<EmployeeQueryRq requestID=\"1\"><MaxReturned>5</MaxReturned></EmployeeQueryRq>", 5},
        {"employees by ListID, inactive too",
         "<EmployeeQueryRq requestID=\"1\"><ListID>" + inactive_ + "</ListID></EmployeeQueryRq>", 1},
        {"wage items, active by default", "<PayrollItemWageQueryRq requestID=\"1\"/>", 5},
        {"wage items, all",
         "<PayrollItemWageQueryRq requestID=\"1\"><ActiveStatus>All</ActiveStatus></PayrollItemWageQueryRq>", 6},
        {"wage item by name in other case",
         "<PayrollItemWageQueryRq requestID=\"1\"><FullName>regular pay</FullName></PayrollItemWageQueryRq>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string response = Send(Envelope(c.body));
        EXPECT_TRUE(Contains(response, "statusCode=\"0\""));
        int records = 0;
        for (std::size_t at = response.find("Ret>"); at != std::string::npos; at = response.find("Ret>", at + 1))
            ++records;
        // A record element's opening and closing tags both end in "Ret>", so the matches are
        // halved. The demo has 23 active and 2 inactive employees, and 5 active wage items out of
        // 6. A query by ListID returns an inactive record too, and a FullName match ignores case.
        EXPECT_EQ(records / 2, c.records) << response;
    }
}

// The texts of every <Name> element of a response, in order.
std::vector<std::string> ResponseNames(const std::string& response) {
    std::vector<std::string> names;
    constexpr std::string_view kOpen = "<Name>";
    for (std::size_t at = response.find(kOpen); at != std::string::npos; at = response.find(kOpen, at + 1)) {
        const std::size_t start = at + kOpen.size();
        // Takes the text up to the next "</Name>". If no closing tag follows, the length wraps to
        // a huge value and substr takes the rest of the text.
        names.push_back(response.substr(start, response.find("</Name>", start) - start));
    }
    return names;
}

TEST_F(SimulatorRequest, ListQueriesAnswerInNameOrderWithinTheNameRange) {
    const auto query = [&](const std::string& filter) {
        return ResponseNames(Send(Envelope("<EmployeeQueryRq requestID=\"1\">" + filter + "</EmployeeQueryRq>")));
    };
    const std::vector<std::string> all = query("<ActiveStatus>All</ActiveStatus>");
    ASSERT_EQ(all.size(), 25u);
    // CompareNames orders all 25 names strictly, so no two of them compare equal.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(qbsim::CompareNames(all[i - 1], all[i]), 0) << all[i - 1] << " before " << all[i];
    EXPECT_EQ(all.front(), "Barbara Miller");

    const struct {
        const char* name;
        std::string filter;
        std::vector<std::string> names;
    } cases[] = {
        {"both ends included, letter case aside",
         "<NameRangeFilter><FromName>john smith</FromName><ToName>JOSEPH WHITE</ToName></NameRangeFilter>",
         {"John Smith", "John Smith 2", "Joseph White"}},
        {"from a name no one has",
         "<MaxReturned>2</MaxReturned><NameRangeFilter><FromName>Jos</FromName></NameRangeFilter>",
         {"Joseph White", "Jos\xc3\xa9 Garc\xc3\xad" "a"}},
        {"up to a name",
         "<NameRangeFilter><ToName>Charles Mart\xc3\xad" "nez</ToName></NameRangeFilter>",
         {"Barbara Miller", "Charles Mart\xc3\xad" "nez"}},
        {"inactive ones in range",
         "<ActiveStatus>InactiveOnly</ActiveStatus><NameRangeFilter><FromName>S</FromName></NameRangeFilter>",
         {"Sarah Thompson", "Thomas Martin"}},
        {"escaped name", "<NameRangeFilter><FromName>James T Smith &amp; Jones</FromName>"
                         "<ToName>James T Smith &amp; Jones</ToName></NameRangeFilter>",
         {"James T Smith &amp; Jones"}},
        {"the last, a letter beyond ASCII", "<NameRangeFilter><FromName>zz</FromName></NameRangeFilter>",
         {"\xc5\x81ukasz Wi\xc5\x9bniewski"}},
        {"nothing beyond the last: only A to Z are taken in either case",
         "<NameRangeFilter><FromName>\xc5\x82</FromName></NameRangeFilter>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(query(c.filter), c.names);
    }
}

TEST_F(SimulatorRequest, QueriesReportWhatTheyCouldNotFind) {
    // A ListID that matches nothing gives status 500 with severity Warn, quoting the missing ID in
    // escaped quotes. A query that finds nothing at all gives status 1 with severity Info.
    const std::string missing = Send(Envelope("<EmployeeQueryRq requestID=\"2\"><ListID>1-2</ListID></EmployeeQueryRq>"));
    EXPECT_TRUE(Contains(missing, "<EmployeeQueryRs requestID=\"2\" statusCode=\"500\" statusSeverity=\"Warn\" "
                                  "statusMessage=\"The query request has not been fully completed. There was a "
                                  "required element (&quot;1-2&quot;) that could not be found in QuickBooks.\">"))
        << missing;
    const std::string empty = Send(Envelope("<TimeTrackingQueryRq requestID=\"3\"/>"));
    EXPECT_TRUE(Contains(empty, "<TimeTrackingQueryRs requestID=\"3\" statusCode=\"1\" statusSeverity=\"Info\" "
                                "statusMessage=\"A query request did not find a matching object in QuickBooks\""))
        << empty;
}

// Attribute values are echoed escaped, as in requestID, and element text escapes apostrophes as
// &apos; and ampersands as &amp;. Non-ASCII letters stay as UTF-8 bytes.
TEST_F(SimulatorRequest, NamesAreEscapedTheWayQuickBooksEscapes) {
    const std::string response = Send(Envelope("<EmployeeQueryRq requestID=\"a&amp;b\"/>"));
    EXPECT_TRUE(Contains(response, "<EmployeeQueryRs requestID=\"a&amp;b\""));
    EXPECT_TRUE(Contains(response, "<LastName>O&apos;Brien</LastName>"));
    EXPECT_TRUE(Contains(response, "<LastName>Smith &amp; Jones</LastName>"));
    EXPECT_TRUE(Contains(response, "<Addr1>88 Rue de l&apos;\xc3\x89glise</Addr1>"));
}

TEST_F(SimulatorRequest, TimeEntriesAreFoundByIdDateAndEntityAndDeleted) {
    // Three entries go to two employees on three days. The queries below find them by TxnID, by an
    // inclusive date range (March 6 to 7 gives the second and third), by employee ListID, and by
    // employee full name with its apostrophe escaped.
    const std::string mary = EmployeeListID(company_, "Mary O'Brien");
    Send(Envelope(TimeAdd("2018-03-05", smith_, "PT8H", regular_) + TimeAdd("2018-03-06", mary, "PT7H", regular_) +
                  TimeAdd("2018-03-07", smith_, "PT6H", regular_)));
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        const char* name;
        std::string body;
        std::vector<std::string> txnIDs;
    } cases[] = {
        {"by id", "<TxnID>" + entries[1].txnID + "</TxnID>", {entries[1].txnID}},
        {"by dates", "<TxnDateRangeFilter><FromTxnDate>2018-03-06</FromTxnDate><ToTxnDate>2018-03-07</ToTxnDate>"
                     "</TxnDateRangeFilter>",
         {entries[1].txnID, entries[2].txnID}},
        {"by entity", "<EntityFilter><ListID>" + smith_ + "</ListID></EntityFilter>", {entries[0].txnID, entries[2].txnID}},
        {"by entity name", "<EntityFilter><FullName>Mary O&apos;Brien</FullName></EntityFilter>", {entries[1].txnID}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string response = Send(Envelope("<TimeTrackingQueryRq requestID=\"1\">" + c.body + "</TimeTrackingQueryRq>"));
        std::size_t count = 0;
        // Each entry in a response has one TxnID element, so the count of TxnID tags is the number
        // of entries returned.
        for (std::size_t at = response.find("<TxnID>"); at != std::string::npos; at = response.find("<TxnID>", at + 1))
            ++count;
        EXPECT_EQ(count, c.txnIDs.size()) << response;
        for (const std::string& id : c.txnIDs) EXPECT_TRUE(Contains(response, "<TxnID>" + id + "</TxnID>"));
    }
    const std::string del = "<TxnDelRq requestID=\"1\"><TxnDelType>TimeTracking</TxnDelType><TxnID>" +
                            entries[0].txnID + "</TxnID></TxnDelRq>";
    EXPECT_TRUE(Contains(Send(Envelope(del)), "statusCode=\"0\""));
    EXPECT_EQ(Entries().size(), 2u);
    // A second delete of the same TxnID finds nothing, and the answer is status 3120 with severity
    // Error, naming the ID in escaped quotes.
    EXPECT_TRUE(Contains(Send(Envelope(del)), "<TxnDelRs requestID=\"1\" statusCode=\"3120\" statusSeverity=\"Error\" "
                                              "statusMessage=\"Object &quot;" + entries[0].txnID +
                                                  "&quot; specified in the request cannot be found.\" />"));
}

}  // namespace
}  // namespace kvr::test
