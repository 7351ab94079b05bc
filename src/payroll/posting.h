// Posting the payroll to QuickBooks: every payroll row becomes one
// time-tracking transaction, all sent in one connection and one session, and
// no row twice: a row QuickBooks holds already is not sent again, however
// the pass before it ended. Rows that cannot be sent or that QuickBooks
// refuses are reported, logged and shown at the end; a pass without any
// error keeps the payroll only as its dated archive copy. The posting
// journal records the pass and every row before each step goes on.
#pragma once

#include <string>
#include <string_view>

#include "payroll/posting_context.h"
#include "payroll/validation.h"

namespace kvr {

inline constexpr std::string_view kNoTransactionsToSend = "No Transactions to Send";

// The question asked when count rows differ from entries posted earlier.
std::string DiffersQuestion(int count);

// "Post Payroll to QB" (PostPayrolltoQB1Click). With no company file
// configured, or no payroll rows (a table that is not open has none), it shows
// the message box and does nothing else. Otherwise it logs the rows to
// process, opens the connection (then disables the post controls), begins
// the session and posts every row; the session is ended and
// the connection closed however the rows went. A row equal to an entry
// QuickBooks holds is not sent and counts as there. Rows that differ from
// entries this program posted earlier are sent only when the operator lets
// their entries be replaced (DiffersQuestion; each deleted first; a row whose
// entry QuickBooks keeps is not sent); otherwise each gets the "Posted
// Earlier, Differs " report line. A row whose request failed after it may
// have been carried out is looked for once: found, it counts as accepted.
// An error of the journal, of QuickBooks, of reading a response or of any
// other step ends the rows there
// and becomes a line of the error list (with its line of advice), closing
// the connection included, so the rows processed are always logged and the
// failures always shown; after the error of a pass that ended early come
// the rows it never sent and the advice to post again (RowsNotSentLines),
// and the journal's end record counts them with the rows not sent.
// "Records processed : " counts the rows accepted (a row whose answer was
// lost but that QuickBooks is found to hold included) and those QuickBooks
// held already; "Records already in QuickBooks : " follows when there were
// any. Rows find their employees and wage items whatever
// the grids show, and the grids are left as the operator had them. Errors
// of the report or of the archive reach the caller.
void PostPayrolltoQB(const PayrollPosting& posting);

// "Post" (btnPostClick): the payroll check, and the pass only when every
// row passes it.
void PostValidatedPayroll(const PayrollCheck& check, const PayrollPosting& posting);

}  // namespace kvr
