// Numbered names beside a file of the install, and the two uses of them.
//
// A state file the simulator could not use is kept beside state.json in its
// folder as "state.json.bad", then "state.json.bad.2", "state.json.bad.3" and
// so on up to numberedLimit (names::stateFile and names::keptSuffix,
// platform/install_names.h): the first free one, never replacing a file.
//
// Every whole-file write (plat::writeFile) first creates the file's path with
// names::saveSuffix, numbered the same way (up to tempLimit) when that name is
// taken by something the program did not create; a crash may leave one.
//
// The uninstall removes every file of these patterns from the install folder,
// and no other.
#pragma once

#include <string>
#include <string_view>

namespace kept {

inline constexpr unsigned numberedLimit = 1000;
inline constexpr unsigned keptStateLimit = numberedLimit;
// A write passes over this many taken temporary names at most (one digit).
inline constexpr unsigned tempLimit = 9;

// The n-th name of base, n from 1 to numberedLimit: base itself for 1,
// "<base>.<n>" (decimal, no leading zero) from 2.
std::string numbered(std::string_view base, unsigned n);

// The n-th kept name: "state.json.bad" for 1, "state.json.bad.<n>" from 2.
std::string keptStateName(unsigned n);

// True when name (a file name without its folder) is one of keptStateName's
// names. Letter case is ignored, as Windows ignores it in names.
bool isKeptStateName(std::string_view name);

// True when name is a kept state name or a temporary name of one of the files
// the install folder holds (the simulator, the uninstaller, the state file):
// what a run of the program may leave in the install folder beside them.
bool isLeftName(std::string_view name);

}  // namespace kept
