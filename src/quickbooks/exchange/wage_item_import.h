// The wage item import: the wage payroll items of the QuickBooks company file
// copied into the wage item table, each new item numbered with a fresh earn
// code ("EID") that the operator may change to the time system's code; an
// existing item keeps its earn code through every later import.
#pragma once

#include <cstdint>
#include <functional>

#include "quickbooks/exchange/qb_exchange.h"
#include "tables/memtable.h"
#include "xml/xml_node.h"

namespace kvr {

// What the import works on and the view controls it touches; the main
// window wires each callback to its control (any may be empty).
struct WageItemImport {
    const QBExchange& exchange;
    TMemTable& mtQBPay;
    std::int32_t& fPIDMax;  // the largest earn-code number known

    std::function<void()> showWageTypesPage;  // "Wage Types" to the front
    std::function<void(bool busy)> showBusyPointer;
};

// "Load New Wage Types from QB": LoadQBPayTypes between the busy pointer and
// the "Wage Types" page.
void LoadWageTypes(const WageItemImport& import);

// Sends the wage item query, in pages while they come back full
// (list_pages.h), and stores every record with ReadWageItem. Shows
// any error itself as "LoadQBPayTypes:" and its text, with the hint of a
// session manager failure on a line of its own; rows stored before stay.
// False when the operator stopped it between records (list_pages.h).
bool LoadQBPayTypes(const WageItemImport& import);

// Refreshes the row whose "ListID" is the record's, or adds one with the
// earn code NextPID gives; values are stored decoded (response_values.h).
// A row the table refuses to store raises its error, the row's changes
// dropped.
void ReadWageItem(TMemTable& mtQBPay, std::int32_t& fPIDMax, const TxdataNode& record);

// One more than the largest earn-code number known, which it becomes.
std::int32_t NextPID(std::int32_t& fPIDMax);

// Sets fPIDMax to the largest earn code of the table, leaving the first row
// current. Earn codes that are not whole numbers ("REG", empty) count for
// nothing: the operator may type the time system's codes, letters included.
void UpdatePIDMax(TMemTable& mtQBPay, std::int32_t& fPIDMax);

}  // namespace kvr
