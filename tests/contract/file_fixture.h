// How a row of the file contract table sets up its files and looks at them
// afterwards: natively over the fake file system (file_fixture_fake.cpp),
// under Wine over real files in a scratch folder
// (tests/windows/file_fixture_windows.cpp). No Windows header here: the
// table that uses it builds unchanged in both.
#pragma once

#include <string>

namespace fixture {

// A fresh, empty folder for one row, by its full path; nothing another row
// made is left to be seen in it.
std::string freshFolder(int row);

void putFile(const std::string& path, const std::string& bytes);  // its folder must exist
void putFolder(const std::string& path);

// Held open by another program that shares reading only, until release().
void hold(const std::string& path);
void release();

// The file's bytes; "<missing>" when nothing is there, "<folder>" for a folder.
std::string contents(const std::string& path);

}  // namespace fixture
