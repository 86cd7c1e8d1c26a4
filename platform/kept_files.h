// The names under which the simulator keeps a state file it could not use,
// beside state.json in its folder: "state.json.bad", then "state.json.bad.2",
// "state.json.bad.3" and so on up to keptStateLimit (names::stateFile and
// names::keptSuffix, platform/install_names.h). The simulator takes the
// first free one and never replaces a file; the uninstall removes every file
// of this pattern from the install folder, and no other.
#pragma once

#include <string>
#include <string_view>

namespace kept {

inline constexpr unsigned keptStateLimit = 1000;

// The n-th kept name, n from 1 to keptStateLimit: "state.json.bad" for 1,
// "state.json.bad.<n>" (decimal, no leading zero) from 2.
std::string keptStateName(unsigned n);

// True when name (a file name without its folder) is one of keptStateName's
// names. Letter case is ignored, as Windows ignores it in names.
bool isKeptStateName(std::string_view name);

}  // namespace kept
