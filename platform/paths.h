// Lexical Windows path handling: nothing here looks at the disk.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace paths {

// Forward slashes become backslashes, runs of separators collapse into one
// (a leading UNC prefix \\server\share stays), "." elements are dropped, ".."
// removes the element before it (kept at the start of a relative path, dropped
// at a root), and a trailing separator is dropped (a bare root keeps its own).
// An empty result is ".". A relative path whose first element would read as
// a drive ("a\..\C:x") keeps a leading ".\" instead (".\C:x"), so cleaning
// never turns a relative path into a drive path.
std::string clean(std::string_view path);

// Whether the path starts with a drive: an ASCII letter and a colon ("C:").
bool hasDrive(std::string_view path);

// The parts joined with one backslash between neighbours, then cleaned.
std::string join(std::initializer_list<std::string_view> parts);

// The folder that holds path: everything before its last separator, cleaned.
std::string parent(std::string_view path);

}  // namespace paths
