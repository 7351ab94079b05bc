// QuickBooks replayed for benchmarks of the program's side of an exchange:
// the simulator answers a request once, and the replay hands that answer back
// to every later request, so that only the program's own work is timed.
#pragma once

#include <memory>
#include <string>

#include "quickbooks/qb_session.h"
#include "quickbooks/sim/sim_session_manager.h"

namespace kvr::bench {

// The simulator's answer to request in a session of its own on the company file.
inline std::string SimulatorAnswerTo(const std::string& company, const std::string& request) {
    qbsim::SimSessionManager sim;
    sim.OpenConnection("", "bench");
    sim.BeginSession(company, omDontCare);
    std::string answer = sim.DoRequestsFromXMLString(request)->ToXMLString();
    sim.EndSession();
    sim.CloseConnection();
    return answer;
}

// Answers every request with response and keeps the last request, so that a
// benchmark can learn what the program sends; the other calls do nothing.
class ReplayedQuickBooks final : public IQBSessionManager {
public:
    void OpenConnection(const std::string&, const std::string&) override {}
    void BeginSession(const std::string&, int) override {}
    std::string GetCurrentCompanyFileName() override { return {}; }
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& text) override {
        request = text;
        return std::make_unique<Answer>(response);
    }
    void EndSession() override {}
    void CloseConnection() override {}

    std::string request, response;

private:
    // Refers to the replay's response: a copy of its own would add one more
    // copy of a large answer to the time measured as the program's.
    class Answer final : public IQBResponseSet {
    public:
        explicit Answer(const std::string& text) : text_(text) {}
        std::string ToXMLString() override { return text_; }

    private:
        const std::string& text_;
    };
};

}  // namespace kvr::bench
