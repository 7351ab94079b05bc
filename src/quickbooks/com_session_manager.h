// The QuickBooks session manager reached through COM late binding
// (IDispatch) in this process, for Windows builds: the qbXML request
// processor QBXMLRP2 that QuickBooks installs, or where it is missing the
// SDK's QBFC13 session manager, both behind the same six operations.
#pragma once

#include <memory>
#include <string>

#include "quickbooks/qb_session.h"

struct IDispatch;

namespace kvr {

// The two COM entry points to QuickBooks, found by ProgID.
enum class QBEntryPoint { RequestProcessor, QBFC13 };

inline constexpr wchar_t kRequestProcessorProgID[] = L"QBXMLRP2.RequestProcessor";
inline constexpr wchar_t kQBFC13ProgID[] = L"QBFC13.QBSessionManager";

// 32 or 64: the bitness of this process, which decides which registrations
// of the session managers COM can find for it.
int ProcessBitness();

// "the request processor (QBXMLRP2)" or "the QBFC13 session manager".
std::string EntryPointName(QBEntryPoint entryPoint);

class ComSessionManager final : public IQBSessionManager {
public:
    // Creates the request processor, else QBFC13; raises EQBSessionError when
    // COM fails or neither can be created (kQBErrClassNotRegistered, with a
    // text naming both and this process's bitness, when neither is there).
    ComSessionManager();
    ~ComSessionManager() override;
    ComSessionManager(const ComSessionManager&) = delete;
    ComSessionManager& operator=(const ComSessionManager&) = delete;

    QBEntryPoint EntryPoint() const { return entryPoint_; }

    void OpenConnection(const std::string& appID, const std::string& appName) override;
    void BeginSession(const std::string& qbFile, int openMode) override;
    std::string GetCurrentCompanyFileName() override;
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& request) override;
    void EndSession() override;
    void CloseConnection() override;
    std::string Description() const override;

private:
    IDispatch* manager_ = nullptr;
    QBEntryPoint entryPoint_ = QBEntryPoint::RequestProcessor;
    bool uninitialise_ = false;
    bool connected_ = false;
    bool inSession_ = false;
    std::string ticket_;  // the request processor's session ticket (UTF-8)
};

}  // namespace kvr
