// The 32-bit bridge, with the test double registered for 32-bit programs
// only, as every QuickBooks before 2022 registers itself: the 64-bit client
// finds nothing in its own process and reaches the double through the
// bridge, with the same conversation; a bridge that dies or does not answer
// ends with the operator's message, and nothing is left open or running.
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "com_double_fixture.h"
#include "quickbooks/bridge/bridge_session_manager.h"
#include "quickbooks/qb_error.h"
#include "quickbooks/qb_session.h"
#include "session_closing.h"
#include "windows_process.h"

namespace kvr::test {
namespace {

// Exercises BridgeSessionManager and CoQBSessionManager against a scripted COM double that a
// 32-bit process creates, so every call reaches the double through the kvrbridge.exe bridge. Each
// test scripts the double with Script, drives a session, and then reads back what the double
// recorded through Created and Journal. Further tests start or kill processes to check that a
// bridge that dies, hangs or cannot start gives the operator's message, and that no bridge process
// outlives its manager or its parent program. Inner scopes destroy each manager before the test
// reads the journal, so the release steps are already recorded.
constexpr const char* kAppName = "Korvex Payroll Interface";
const std::string kRequest = "<?xml version=\"1.0\" ?>\r\n<QBXML><QBXMLMsgsRq onError=\"stopOnError\"/></QBXML>\r\n";
const std::string kAnswer = "<?xml version=\"1.0\" ?>\r\n<QBXML><QBXMLMsgsRs/></QBXML>\r\n";

using BridgeTest = ComDoubleTest;

// If the process cannot be opened it is treated as ended; a zero wait tests whether it is
// signalled without blocking.
bool ProcessHasEnded(DWORD id) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

TEST_F(BridgeTest, EitherEntryPointIsReachedThroughTheBridgeWithTheSameConversation) {
    const struct {
        bool withProcessor;
        const char* description;
        const char* created;
    } cases[] = {
        {true, "the request processor (QBXMLRP2), through the 32-bit bridge (kvrbridge.exe)",
         comdouble::kRequestProcessorProgID},
        {false, "the QBFC13 session manager, through the 32-bit bridge (kvrbridge.exe)", comdouble::kQBFC13ProgID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.created);
        Lines script{{"company", "C:\\QB\\\u00c9t\u00e9 \U0001F600.qbw"}, {"answer", kAnswer}};
        // Marking the request processor as absent makes the client use QBFC13 instead, which the
        // second case expects.
        if (!c.withProcessor) script.push_back({"absent", comdouble::kRequestProcessorProgID});
        Script(script);
        // Empties the journal so that journal.back() refers to this case's conversation only.
        dir_.Write("journal.txt", "");
        {
            const auto manager = CoQBSessionManager();
            EXPECT_EQ(manager->Description(), c.description);
            manager->OpenConnection("", kAppName);
            manager->BeginSession("C:\\QB\\file.qbw", omDontCare);
            // The double reports its scripted company name, not the path given to BeginSession;
            // the accented letters and the emoji check that non-ASCII text survives the bridge.
            EXPECT_EQ(manager->GetCurrentCompanyFileName(), "C:\\QB\\\u00c9t\u00e9 \U0001F600.qbw");
            EXPECT_EQ(manager->DoRequestsFromXMLString(kRequest)->ToXMLString(), kAnswer);
            manager->EndSession();
            manager->CloseConnection();
        }
        // "32" records that the double was created in a 32-bit process.
        EXPECT_EQ(Created(), (Lines{{"Created", c.created, "32"}}));
        const Lines journal = Journal();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back(), (std::vector<std::string>{"Released"}));
    }
}

TEST_F(BridgeTest, FailuresComeBackWithTheirCodeAndText) {
    Script({{"refuse", "BeginSession", "1", "0x80040418", "", "errorinfo"},
            {"refuse", "ProcessRequest", "1", "0x80040400", "Fehler: Gr\u00f6\u00dfe"}});
    const auto manager = CoQBSessionManager();
    manager->OpenConnection("", kAppName);
    // This refusal carries no text of its own, so the expected message is the standard text for
    // the code. The next BeginSession succeeds, so the refusal applies only to the first call.
    ExpectSessionError([&] { manager->BeginSession("", omDontCare); }, kQBErrAppNotAuthorised,
                       std::string(QBErrorText(kQBErrAppNotAuthorised)));
    manager->BeginSession("", omDontCare);
    // The literal is split so that the \xDF escape ends before the "e", which would otherwise be
    // read as part of the hex escape.
    ExpectSessionError([&] { manager->DoRequestsFromXMLString(kRequest); }, kQBErrParse, "Fehler: Gr\xF6\xDF" "e");
    manager->EndSession();
    manager->CloseConnection();
}

TEST_F(BridgeTest, ABridgeThatDiesMidSessionIsASessionErrorAndTheNextConversationGetsANewOne) {
    Script({{"exit", "ProcessRequest", "1"}});
    const auto manager = CoQBSessionManager();
    EXPECT_EQ(ConversationError(*manager),
              "The 32-bit bridge to QuickBooks (kvrbridge.exe) ended during DoRequestsFromXMLString (exit code 3).");
    const Lines journal = Journal();
    ASSERT_FALSE(journal.empty());
    // Nothing is recorded after ProcessRequest, so the bridge ended in the middle of that call.
    EXPECT_EQ(journal.back().front(), "ProcessRequest");  // the process went with the connection

    Script({{"answer", kAnswer}});
    EXPECT_EQ(ConversationError(*manager), "");
    // The second conversation needed a new bridge, so the double was created twice.
    EXPECT_EQ(Created().size(), 2u);
    EXPECT_EQ(Journal().back(), (std::vector<std::string>{"CloseConnection"}));
}

TEST_F(BridgeTest, ABridgeThatNeverAnswersIsStoppedAtTheTimeLimit) {
    Script({{"hang", "EndSession", "1"}});
    // The message expects the 2-second limit to apply to EndSession; the bridge's process id is
    // taken beforehand so the test can check afterwards that the process has ended.
    BridgeSessionManager manager(BridgeBesideProgram(), {std::chrono::seconds(60), std::chrono::seconds(2)});
    const DWORD bridge = manager.ProcessId();
    ASSERT_NE(bridge, 0u);
    EXPECT_EQ(ConversationError(manager),
              "The 32-bit bridge to QuickBooks (kvrbridge.exe) gave no answer to EndSession within 2 seconds and was "
              "stopped.");
    EXPECT_TRUE(ProcessHasEnded(bridge));
    // Once the bridge is stopped the manager holds no process id.
    EXPECT_EQ(manager.ProcessId(), 0u);
}

TEST_F(BridgeTest, ARefusedEndSessionStillClosesTheConnection) {
    Script({{"refuse", "EndSession", "1", "0x80040402", "The session cannot end now."}});
    {
        const auto manager = CoQBSessionManager();
        EXPECT_EQ(ConversationError(*manager), "The session cannot end now.");
    }
    ExpectClosedAfterRefusedEndSession(Journal());
}

// The bridge goes with its session manager, and with its parent however
// the parent ends.
TEST_F(BridgeTest, TheBridgeEndsWithItsSessionManager) {
    // The manager leaves scope with its session and connection still open, and its bridge must end
    // anyway.
    DWORD bridge = 0;
    {
        BridgeSessionManager manager(BridgeBesideProgram());
        bridge = manager.ProcessId();
        manager.OpenConnection("", kAppName);
        manager.BeginSession("", omDontCare);
    }
    EXPECT_TRUE(ProcessHasEnded(bridge));
    EXPECT_EQ(Journal().back(), (std::vector<std::string>{"Released", "session", "connection"}));
}

// The bridges a process started, by their parent's process id.
std::vector<DWORD> BridgesOf(DWORD parent) {
    std::vector<DWORD> bridges;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // If the snapshot fails, no bridges are returned.
    if (snapshot == INVALID_HANDLE_VALUE) return bridges;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // Matches both the parent process id and the executable name, compared without regard to
        // case.
        if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, L"kvrbridge.exe") == 0)
            bridges.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return bridges;
}

// Waits for a condition that another process brings about, a minute at most.
template <typename Condition>
bool Eventually(Condition&& condition) {
    // 600 tries at 100 ms each give one minute, and one last check follows the final sleep.
    for (int tries = 0; tries < 600; ++tries) {
        if (condition()) return true;
        Sleep(100);
    }
    return condition();
}

// kvrtool is killed while QuickBooks (the double, hanging) holds its bridge
// in a call: the bridge goes with it.
TEST_F(BridgeTest, TheBridgeEndsWithItsParentHoweverTheParentEnds) {
    Script({{"hang", "ProcessRequest", "1"}});
    TempDir io;
    io.Write("stdin", "<?xml version=\"1.0\" ?>\r\n<QBXML/>\r\n");
    PROCESS_INFORMATION kvrtool{};
    ASSERT_TRUE(StartProgram(ProgramFolder() / "kvrtool.exe", {L"company", L"request", L"C:\\QB\\file.qbw"},
                             io.Path(), kvrtool));
    // The thread handle is never used, so it is closed at once.
    CloseHandle(kvrtool.hThread);
    const bool requested = Eventually([&] {
        const Lines journal = Journal();
        return !journal.empty() && journal.back().front() == "ProcessRequest";
    });
    // The bridges are looked up while kvrtool is still alive, since they are found by its process
    // id.
    const std::vector<DWORD> bridges = BridgesOf(kvrtool.dwProcessId);
    TerminateProcess(kvrtool.hProcess, 9);
    WaitForSingleObject(kvrtool.hProcess, INFINITE);
    CloseHandle(kvrtool.hProcess);
    // The assertions come only after kvrtool has been killed and its handle closed, so a failure
    // leaves no process running.
    ASSERT_TRUE(requested) << "kvrtool never sent its request";
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_TRUE(Eventually([&] { return ProcessHasEnded(bridges.front()); }));
}

TEST_F(BridgeTest, ABridgeThatCannotBeStartedSaysSo) {
    // The path names a file that is never written, so starting the bridge fails.
    const std::filesystem::path missing = dir_.Path() / "kvrbridge.exe";
    try {
        BridgeSessionManager manager(missing);
        ADD_FAILURE() << "no error";
    } catch (const EQBSessionError& e) {
        EXPECT_EQ(std::string(e.what()), "The 32-bit bridge to QuickBooks (kvrbridge.exe) could not be started from " +
                                             missing.string() + " (Windows error 2).");
    }
}

}  // namespace
}  // namespace kvr::test
