// The query exchange with QuickBooks: one short conversation per call (open
// connection, begin session, send the request held in the request view,
// end session, close connection), the response read into a node tree, shown
// formatted, and its records handed to an import's record handler.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quickbooks/qb_session.h"
#include "support/ini_file.h"
#include "support/operator_interface.h"
#include "xml/xml_lines.h"
#include "xml/xml_node.h"

namespace kvr {

inline constexpr std::string_view kCompanyFileNotSetup = "Company File not Setup";

// Which list a query asks for; selects where its records are in the
// response. The values are those the main window's commands pass.
enum QBRequestKind : int {
    rkWageItems = 1,
    rkEmployees = 2,
};

// What an exchange works with, all owned by the main window.
struct QBExchange {
    // SDKApp; raises the error of its creation when it could not be created.
    std::function<IQBSessionManager&()> sessionManager;
    // The configuration; null reads "QBCompany" as empty.
    const TIniFile* ini = nullptr;
    bool usEdition = false;  // FlagUSEdition
    IStatusReport& status;
    IMessageBoxes& boxes;
    // The lines of the request view (the text sent) and of the view that
    // shows the last response.
    XmlLines& memResults;
    XmlLines& memParse;
    // The configured "QBXMLVersion" ("SPECIAL"): when set, requests name this
    // qbXML version instead of carrying the edition's document type line.
    std::string qbxmlVersion = {};
};

// Puts the XML declaration and the version line the exchange's settings
// choose in front of lines.
void AddQBXMLHeader(XmlLines& lines, const QBExchange& exchange);

// The configured company file path ("SPECIAL", "QBCompany"), read afresh.
std::string ReadQBCompany(const TIniFile* ini);

// Sends the lines of memResults as one request and hands every record of
// the response that kind names to readRecord, in document order. With no
// company file configured it shows kCompanyFileNotSetup and calls nothing.
// The session manager is asked for next, so the error of its creation comes
// before any status text. The session is ended and the connection closed
// also after a failure of the calls before, and the connection closed also
// when ending the session failed; the first error of those closing calls is
// raised in place of any earlier one. Every error reaches the caller,
// after the closing calls; memParse changes only when the response reads.
// An unknown kind hands no record.
void ProcessQBRequest(const QBExchange& exchange, int kind, const TxdataNodeAction& readRecord);

// The list query of kind written into memResults with its header lines,
// then sent with ProcessQBRequest.
void SendListQuery(const QBExchange& exchange, QBRequestKind kind, const TxdataNodeAction& readRecord);

}  // namespace kvr
