// Shared pieces of the posting tests: over the payroll fixture, the posting
// context with a log and a journal in the test's folder, what QuickBooks
// stored, the log's messages, and the calls made of the session manager.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "payroll/posting.h"
#include "payroll_fixture.h"
#include "support/activity_log.h"

namespace kvr::test {

using qbsim::CallFault;
using qbsim::FaultCall;
using qbsim::FaultPhase;

inline const TDateTime kMarch5 = EncodeDate(2018, 3, 5);
inline const TDateTime kMarch6 = EncodeDate(2018, 3, 6);

inline std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

// A report line naming the time-system employee.
inline std::string NamedLine(const std::string& label, const std::string& last, const std::string& first,
                             const std::string& rest) {
    return label + Padded(last, 20) + " " + Padded(first, 15) + rest;
}

class PostingFixture : public PayrollFixture {
protected:
    PayrollPosting Posting() {
        return PayrollPosting{exchange_,
                              Tables(),
                              fnPayroll_,
                              &log_,
                              FixedClock,
                              [this](const std::vector<std::string>& lines) { ShowReport(lines); },
                              [this] { screen_.Note("post controls disabled"); },
                              journalFile_};
    }

    // The messages of the log's lines, without their stamps.
    std::vector<std::string> LogMessages() const {
        const std::string text = TempDir::Read(log_.LogFileName());
        std::vector<std::string> messages;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            const std::string line = text.substr(start, end - start);
            EXPECT_TRUE(line.starts_with("261212 093005 ")) << line;
            messages.push_back(line.substr(14));
            start = end == std::string::npos ? text.size() : end + 2;
        }
        return messages;
    }

    std::vector<qbsim::TimeEntry> Stored() { return qbsim::CompanyFile(company_).TimeEntries(); }

    void ExpectIndexesSetBack() {
        EXPECT_EQ(mtKXEmp_.IndexName(), "EmpIDX");
        EXPECT_EQ(mtQBEmp_.IndexName(), "QBEmpIndex1");
        EXPECT_EQ(mtQBPay_.IndexName(), "QBPayIndex1");
    }

    std::string Call(const std::string& name) const {
        if (name == "open") return "OpenConnection(,Korvex Payroll Interface)";
        if (name == "begin") return "BeginSession(" + company_ + ",2)";
        if (name == "name") return "GetCurrentCompanyFileName";
        if (name == "request") return "DoRequestsFromXMLString";
        if (name == "end") return "EndSession";
        return "CloseConnection";
    }
    std::vector<std::string> Calls(const std::vector<const char*>& names) const {
        std::vector<std::string> calls;
        for (const char* name : names) calls.push_back(Call(name));
        return calls;
    }

    // Answers to time entry additions pass through rewrite; the query's do not.
    void RewriteAddAnswers(std::function<std::string(std::string)> rewrite) {
        manager_.rewrite = [rewrite](std::string answer) {
            return answer.find("TimeTrackingAddRs") == std::string::npos ? answer : rewrite(answer);
        };
    }

    // No time entries in QuickBooks, no journal: as before the first pass.
    void ForgetEveryPass() {
        qbsim::CompanyFile company(company_);
        for (const qbsim::TimeEntry& entry : company.TimeEntries()) company.DeleteTimeEntry(entry.txnID);
        std::filesystem::remove(journalFile_);
    }

    std::string fnPayroll_ = dir_.File("qbData.bin");
    std::string journalFile_ = dir_.File("KVRTime.journal");
    TLog log_{dir_.File("KorvexQB.log"), FixedClock};
};

}  // namespace kvr::test
