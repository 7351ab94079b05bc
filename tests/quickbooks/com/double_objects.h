// The QBFC13 session manager and response set as the test double plays
// them: strict about the order of calls as the company simulator is,
// answering and refusing as its script says, and writing down every call.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "double_dispatch.h"
#include "double_script.h"

namespace kvr::comdouble {

class SessionManager final : public DispatchObject {
public:
    explicit SessionManager(Script script);
    ~SessionManager() override;

protected:
    void Call(DISPID id, const Arguments& args, VARIANT* result) override;

private:
    Script script_;
    std::map<std::string, int> calls_;
    bool connected_ = false;
    bool inSession_ = false;
    std::string companyFile_;
    int requests_ = 0;

    // Writes the call down and counts it.
    void Received(const char* method, std::vector<std::string> arguments);
    // Raises the refusal the script has for the call just counted.
    void Scripted(const char* method);
    void OpenConnection(const Arguments& args);
    void BeginSession(const Arguments& args);
    void GetCurrentCompanyFileName(const Arguments& args, VARIANT* result);
    void DoRequestsFromXMLString(const Arguments& args, VARIANT* result);
    void EndSession(const Arguments& args);
    void CloseConnection(const Arguments& args);
};

class ResponseSet final : public DispatchObject {
public:
    ResponseSet(std::wstring text, std::optional<Refusal> refusal);

protected:
    void Call(DISPID id, const Arguments& args, VARIANT* result) override;

private:
    std::wstring text_;
    std::optional<Refusal> refusal_;
};

}  // namespace kvr::comdouble
