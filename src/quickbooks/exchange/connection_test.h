// "Test QuickBooks Connection": one whole conversation with QuickBooks that
// changes nothing (connection, session on the configured company file, its
// name, the qbXML versions it takes, the employee and wage item lists
// counted), so that the operator can see before posting whether QuickBooks
// lets the program in, and what is wrong when it does not.
#pragma once

#include <string_view>

#include "quickbooks/exchange/qb_exchange.h"

namespace kvr {

inline constexpr std::string_view kConnectionWorks = "The connection to QuickBooks works.";
inline constexpr std::string_view kConnectionFailed = "The connection to QuickBooks failed.";

// TestConnection1Click. With no company file configured it shows
// kCompanyFileNotSetup and calls nothing. Otherwise it reports in one
// information box, lines broken by line feeds: kConnectionWorks, "Company
// file: " and the file QuickBooks has open, "Session manager: " and the one
// used (which entry point, in this program or through the bridge), the qbXML
// versions QuickBooks supports (HostQueryRq) with a warning when the version
// the requests name is not among them, "Employees: " and "Wage items: " with
// the counts of the active ones; or kConnectionFailed, the error's text and
// its hint. No error leaves it.
void TestQBConnection(const QBExchange& exchange);

}  // namespace kvr
