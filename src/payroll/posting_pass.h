// The work of a posting pass inside its QuickBooks session: every row read
// and decided, QuickBooks asked once what it holds for the payroll's dates,
// the operator asked once about rows that differ from entries posted
// earlier, then each row that is not in QuickBooks yet sent, every step in
// the journal before it goes on.
#pragma once

#include <string>

#include "payroll/posting_context.h"
#include "payroll/posting_journal_writer.h"
#include "quickbooks/qb_session.h"

namespace kvr {

// The question asked when count rows differ from entries posted earlier.
std::string DiffersQuestion(int count);

// Posts the payroll within the session. A row equal to an entry QuickBooks
// holds is not sent and counts as there. Rows that differ from entries this
// program posted earlier are sent only when the operator lets their entries
// be replaced (each deleted first; a row whose entry QuickBooks keeps is not
// sent); otherwise each gets the "Posted Earlier, Differs " report line.
// The first error raised ends the rows and reaches the caller; rows handled
// before it are tallied and journaled. A row whose request failed after it
// may have been carried out is looked for once: found, it counts as
// accepted; otherwise, like the rows not reached, it is in no count.
void PostPayrollInSession(const PayrollPosting& posting, IQBSessionManager& manager, TPassJournal& journal,
                          PostingTally& tally);

}  // namespace kvr
