// One conversation as every command holds it (InQBSession), over a session
// manager of the COM tests, so that they can see what the operator is told
// and that the connection is closed whatever failed.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "test_support/recording_screen.h"

namespace kvr::test {

// The text of the error the conversation raised, empty when none; a request
// is sent when sendRequest says so.
inline std::string ConversationError(IQBSessionManager& manager, bool sendRequest = true) {
    RecordingScreen screen;
    XmlLines memResults, memParse;
    const QBExchange exchange{[&manager]() -> IQBSessionManager& { return manager; }, nullptr, true, screen, screen,
                              memResults, memParse};
    try {
        InQBSession(exchange, "C:\\QB\\file.qbw", [&](IQBSessionManager& m, const std::string&) {
            if (sendRequest) m.DoRequestsFromXMLString("<?xml version=\"1.0\" ?>\r\n<QBXML/>\r\n");
        });
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The journal of a conversation whose EndSession was refused ends with the
// refused call, the connection closed and the manager released.
inline void ExpectClosedAfterRefusedEndSession(const std::vector<std::vector<std::string>>& journal) {
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[journal.size() - 3].front(), "EndSession");
    EXPECT_EQ(journal[journal.size() - 2], (std::vector<std::string>{"CloseConnection"}));
    EXPECT_EQ(journal.back(), (std::vector<std::string>{"Released"}));
}

}  // namespace kvr::test
