// The sub-commands of kvrtool. Each takes the arguments after its own name and
// returns the process exit status: 0 done, 1 failed (message on standard
// error; for app, also a run that showed the operator an error), 2 wrong
// arguments (usage on standard error). Each reports the system's own failures
// itself; anything else, running out of memory above all, leaves it as an
// exception that main reports with status 1.
#pragma once

#include <string>
#include <vector>

namespace kvr::tool {

using Args = std::vector<std::string>;

int RunTableCommand(const Args& args);
int RunXmlCommand(const Args& args);
int RunCompanyCommand(const Args& args);
int RunAppCommand(const Args& args);
int RunDemoCommand(const Args& args);
int RunJournalCommand(const Args& args);

}  // namespace kvr::tool
