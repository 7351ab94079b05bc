// Shared pieces of the exchange tests: a session manager that passes every
// call to the company simulator and records it, and a fixture holding a demo
// company, the configuration, a recording screen and the exchange over them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quickbooks/exchange/qb_exchange.h"
#include "quickbooks/sim/sim_session_manager.h"
#include "support/ini_file.h"
#include "support/operator_interface.h"
#include "tables/memtable.h"
#include "quickbooks/qb_test_company.h"
#include "test_support/recording_screen.h"

namespace kvr::test {

// Passes every call to the simulator, recording each call's name and the
// request text, and lets a test answer a request in QuickBooks' place or
// change the response text on its way back.
class RecordingManager final : public IQBSessionManager {
public:
    explicit RecordingManager(IQBSessionManager& target) : target_(target) {}

    void OpenConnection(const std::string& appID, const std::string& appName) override {
        calls.push_back("OpenConnection(" + appID + "," + appName + ")");
        target_.OpenConnection(appID, appName);
    }
    void BeginSession(const std::string& qbFile, int openMode) override {
        calls.push_back("BeginSession(" + qbFile + "," + std::to_string(openMode) + ")");
        target_.BeginSession(qbFile, openMode);
    }
    std::string GetCurrentCompanyFileName() override {
        calls.push_back("GetCurrentCompanyFileName");
        return target_.GetCurrentCompanyFileName();
    }
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& request) override {
        calls.push_back("DoRequestsFromXMLString");
        requests.push_back(request);
        if (intercept) {
            if (std::optional<std::string> answer = intercept(request)) return std::make_unique<TextResponse>(*answer);
        }
        auto response = target_.DoRequestsFromXMLString(request);
        if (!rewrite) return response;
        return std::make_unique<TextResponse>(rewrite(response->ToXMLString()));
    }
    void EndSession() override {
        calls.push_back("EndSession");
        target_.EndSession();
    }
    void CloseConnection() override {
        calls.push_back("CloseConnection");
        target_.CloseConnection();
    }

    std::vector<std::string> calls;
    std::vector<std::string> requests;
    std::function<std::string(std::string)> rewrite;
    // An answer given here keeps the request from QuickBooks; nothing lets it through.
    std::function<std::optional<std::string>(const std::string& request)> intercept;

private:
    class TextResponse final : public IQBResponseSet {
    public:
        explicit TextResponse(std::string text) : text_(std::move(text)) {}
        std::string ToXMLString() override { return text_; }

    private:
        std::string text_;
    };
    IQBSessionManager& target_;
};

// A demo company configured as the company file, the simulator behind a
// recording manager, and the exchange over them (US edition).
class ExchangeFixture : public testing::Test {
protected:
    ExchangeFixture() { ini_.WriteString("SPECIAL", "QBCompany", company_); }

    TempDir dir_;
    std::string company_ = MakeDemoCompany(dir_);
    TIniFile ini_{dir_.File("KVRTime.cfg")};
    qbsim::SimSessionManager sim_;
    RecordingManager manager_{sim_};
    int managerAsked_ = 0;
    RecordingScreen screen_;
    XmlLines memResults_, memParse_;
    QBExchange exchange_{[this]() -> IQBSessionManager& {
                             ++managerAsked_;
                             return manager_;
                         },
                         &ini_, true, screen_, screen_, memResults_, memParse_};

    void FailCall(qbsim::FaultCall call, QBResult hresult, std::string text = {}) {
        failures_.calls.push_back({call, 0, qbsim::FaultPhase::Before, hresult, std::move(text)});
        sim_.SetFaultPlan(failures_);
    }
    void NoFailures() {
        failures_ = {};
        sim_.UseStoredFaultPlan();
    }

private:
    qbsim::FaultPlan failures_;
};

// The rows of a table in index order, each as the texts of the named fields
// joined with "|".
inline std::vector<std::string> Rows(TMemTable& table, const std::vector<std::string>& fields) {
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next()) {
        std::string row;
        for (const std::string& field : fields) {
            if (!row.empty()) row += '|';
            row += table.FieldByName(field).AsString();
        }
        rows.push_back(row);
    }
    return rows;
}

// Moves to the row with that ListID, scanning every row; false when none.
inline bool GotoListID(TMemTable& table, const std::string& listID) {
    for (table.First(); !table.Eof(); table.Next())
        if (table.FieldByName("ListID").AsString() == listID) return true;
    return false;
}

}  // namespace kvr::test
