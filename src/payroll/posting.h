// Posting the payroll to QuickBooks: every payroll row becomes one
// time-tracking transaction, all sent in one connection and one session.
// Rows that cannot be sent or that QuickBooks refuses are reported, logged
// and shown at the end; a pass without any error keeps the payroll only as
// its dated archive copy.
#pragma once

#include "payroll/posting_context.h"
#include "payroll/validation.h"

namespace kvr {

inline constexpr std::string_view kNoTransactionsToSend = "No Transactions to Send";

// "Post Payroll to QB" (PostPayrolltoQB1Click). With no company file
// configured, or no payroll rows (a table that is not open has none), it shows
// the message box and does nothing else. Otherwise it logs the rows to
// process, opens the connection (then disables the post controls), begins
// the session and posts every row; the session is ended and the connection
// closed however the rows went. An error of QuickBooks, of reading a
// response or of any other step ends the rows there and becomes a line of
// the error list, closing the connection included, so the accepted rows are
// always logged and the failures always shown. Errors of the report, of the
// archive or of setting the indexes back reach the caller.
void PostPayrolltoQB(const PayrollPosting& posting);

// "Post" (btnPostClick): the payroll check, and the pass only when every
// row passes it.
void PostValidatedPayroll(const PayrollCheck& check, const PayrollPosting& posting);

}  // namespace kvr
