// A whole QuickBooks list asked for in pages. A list query returns at most
// MaxReturned records and QuickBooks keeps no iterator for employees, but it
// answers in name order: a page that came back full is followed by the same
// query from the last name received (NameRangeFilter, FromName, which
// includes that name), and the records already seen are dropped by ListID.
#pragma once

#include <string>

#include "quickbooks/exchange/qb_exchange.h"
#include "xml/xml_node.h"

namespace kvr {

// The MaxReturned of every list query the program sends.
inline constexpr int kListPageSize = 9999;

// The list query of kind with a NameRangeFilter from fromName (Windows-1252),
// the page size as MaxReturned.
std::unique_ptr<TxdataNode> BuildListPageRequest(QBRequestKind kind, const std::string& fromName);

// Sends the first page exactly as SendListQuery does, then the following
// pages while a page comes back full and brings a record not seen before;
// every record whose ListID has not been seen is handed to readRecord, once,
// in the order received. Errors reach the caller; records handed on before
// keep their effects. The operator may stop the import (the status's
// CancelRequested, asked before the first page is sent and before each
// record): no record or page follows, those handed on keep their effects,
// and false is returned; true when the list was read to its end.
bool SendPagedListQuery(const QBExchange& exchange, QBRequestKind kind, const TxdataNodeAction& readRecord);

}  // namespace kvr
