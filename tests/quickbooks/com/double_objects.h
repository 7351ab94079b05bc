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

// What both entry points share: the script they answer from, the calls
// they count and write down.
class ScriptedObject : public DispatchObject {
protected:
    ScriptedObject(std::vector<const wchar_t*> methods, std::vector<const wchar_t*> properties, Script script)
        : DispatchObject(std::move(methods), std::move(properties)), script_(std::move(script)) {}

    Script script_;

    // Writes the call down and counts it.
    void Received(const char* method, std::vector<std::string> arguments);
    // Plays what the script has for the call just counted.
    void Scripted(const char* method);

private:
    std::map<std::string, int> calls_;
};

class SessionManager final : public ScriptedObject {
public:
    explicit SessionManager(Script script);
    ~SessionManager() override;

protected:
    void Call(DISPID id, const Arguments& args, VARIANT* result) override;

private:
    bool connected_ = false;
    bool inSession_ = false;
    std::string companyFile_;
    int requests_ = 0;

    void OpenConnection(const Arguments& args);
    void BeginSession(const Arguments& args);
    void GetCurrentCompanyFileName(const Arguments& args, VARIANT* result);
    void DoRequestsFromXMLString(const Arguments& args, VARIANT* result);
    void EndSession(const Arguments& args);
    void CloseConnection(const Arguments& args);
};

// QuickBooks' request processor (QBXMLRP2) as the double plays it: the
// same conversation, with a session ticket handed out by BeginSession and
// asked back by every call of the session, and responses given as text.
class RequestProcessor final : public ScriptedObject {
public:
    explicit RequestProcessor(Script script);
    ~RequestProcessor() override;

protected:
    void Call(DISPID id, const Arguments& args, VARIANT* result) override;

private:
    bool connected_ = false;
    std::string ticket_;  // empty: no session
    std::string companyFile_;
    int tickets_ = 0;

    void ExpectTicket(const char* method, const std::string& ticket) const;
    void OpenConnection2(const Arguments& args);
    void BeginSession(const Arguments& args, VARIANT* result);
    void GetCurrentCompanyFileName(const Arguments& args, VARIANT* result);
    void ProcessRequest(const Arguments& args, VARIANT* result);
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
