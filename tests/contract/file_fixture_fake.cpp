// The contract table's files over the fake file system.
#include "tests/contract/file_fixture.h"

#include "tests/fakes/fake.h"

namespace fixture {

std::string freshFolder(int row) {
  fake::reset();
  const std::string folder = "C:\\Users\\user\\AppData\\Local\\Temp\\contract-" + std::to_string(row);
  fake::putDir(folder);
  return folder;
}

void putFile(const std::string& path, const std::string& bytes) { fake::putFile(path, bytes); }
void putFolder(const std::string& path) { fake::putDir(path); }

// The fake's file open elsewhere: reads pass, writes, deletes and renames are refused.
void hold(const std::string& path) { fake::files[path].inUse = true; }
void release() {}  // the next row's reset lets go

std::string contents(const std::string& path) {
  const auto it = fake::files.find(path);
  if (it == fake::files.end()) return "<missing>";
  return it->second.dir ? "<folder>" : it->second.bytes;
}

}  // namespace fixture
