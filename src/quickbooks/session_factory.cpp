// CoQBSessionManager: the platform's session manager.
#include "quickbooks/qb_session.h"

#ifdef _WIN32
#include "quickbooks/bridge/bridge_session_manager.h"
#include "quickbooks/com_session_manager.h"
#include "quickbooks/qb_error.h"
#else
#include "quickbooks/sim/sim_session_manager.h"
#endif

namespace kvr {

std::unique_ptr<IQBSessionManager> CoQBSessionManager() {
#ifdef _WIN32
    // In this process first: 64-bit QuickBooks (2022 and later) registers
    // its entry points for 64-bit programs; earlier ones for 32-bit only.
    try {
        return std::make_unique<ComSessionManager>();
    } catch (const EQBSessionError& e) {
        if (e.HResult() != kQBErrClassNotRegistered || ProcessBitness() != 64) throw;
        return SessionManagerThroughBridge(e);
    }
#else
    return std::make_unique<qbsim::SimSessionManager>();
#endif
}

}  // namespace kvr
