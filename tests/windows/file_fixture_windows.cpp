// The contract table's files as real files in this run's scratch folder,
// made and read past the wrappers (scratch_windows.h).
#include <windows.h>

#include <string>
#include <vector>

#include "tests/contract/file_fixture.h"
#include "tests/windows/scratch_windows.h"

namespace fixture {

namespace {
// Handles opened by hold(), kept open until release() closes them.
std::vector<HANDLE> held;
}  // namespace

// Row 3 gets "contract-3", so rows do not share a folder.
std::string freshFolder(int row) { return scratch::folder("contract-" + std::to_string(row)); }

void putFile(const std::string& path, const std::string& bytes) { scratch::put(path, bytes); }
void putFolder(const std::string& path) { wraps::real::CreateDirectoryW(scratch::wide(path).c_str(), nullptr); }

void hold(const std::string& path) {
  // Sharing reads only: until release(), opening the file for writing or deletion fails with a
  // sharing violation.
  const HANDLE h = wraps::real::CreateFileW(scratch::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) held.push_back(h);
}

void release() {
  for (const HANDLE h : held) wraps::real::CloseHandle(h);
  // Emptied so that a second release() does not close the same handles again.
  held.clear();
}

std::string contents(const std::string& path) {
  const DWORD attributes = wraps::real::GetFileAttributesW(scratch::wide(path).c_str());
  // Tested first: INVALID_FILE_ATTRIBUTES has every bit set, so a missing path would otherwise
  // pass for a folder.
  if (attributes == INVALID_FILE_ATTRIBUTES) return "<missing>";
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "<folder>" : scratch::contents(path);
}

}  // namespace fixture
