// kvrtool's full usage, printed by "kvrtool --help" (and -h, and by
// "kvrtool COMMAND --help" for one sub-command): a line for every form of
// every sub-command and for each of its options. The sub-commands' own short
// usage on standard error after wrong arguments stays theirs.
#pragma once

#include <string>

namespace kvr::tool {

// The usage of every sub-command, after the lines on kvrtool itself.
std::string FullUsage();
// The usage of one sub-command with the lines on kvrtool itself; empty for
// a name that is no sub-command.
std::string CommandUsage(const std::string& command);

}  // namespace kvr::tool
