// Holds, from outside, what two postings contend for, for the tests of what
// a posting then does; it holds until its standard input ends or it is
// killed, and writes its process id to READY once it holds.
//   posting_lock_holder READY multi-user COMPANY   a QuickBooks user with the
//       company file open in multi-user mode (a session of the simulator)
//   posting_lock_holder READY lock FILE            the lock a posting pass
//       takes on FILE (a program folder's journal, a company file's lock file)
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "quickbooks/qb_session.h"
#include "quickbooks/sim/sim_session_manager.h"
#include "support/file_lock.h"

namespace {

int Usage() {
    std::fputs("usage: posting_lock_holder READY multi-user COMPANY | lock FILE\n", stderr);
    return 2;
}

void HoldUntilInputEnds(const std::string& ready) {
    {
        std::ofstream(ready + ".tmp") << getpid() << "\n";
    }
    std::rename((ready + ".tmp").c_str(), ready.c_str());
    while (std::fgetc(stdin) != EOF) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage();
    const std::string ready = argv[1], what = argv[2], path = argv[3];
    if (what == "multi-user") {
        kvr::qbsim::SimSessionManager sim;
        sim.OpenConnection("", "Another QuickBooks user");
        sim.BeginSession(path, kvr::omMultiUser);
        HoldUntilInputEnds(ready);
        sim.EndSession();
        sim.CloseConnection();
        return 0;
    }
    if (what == "lock") {
        const std::unique_ptr<kvr::TFileLock> lock = kvr::TFileLock::TryTake(path);
        if (!lock) {
            std::fputs("held by another\n", stderr);
            return 1;
        }
        HoldUntilInputEnds(ready);
        return 0;
    }
    return Usage();
}
