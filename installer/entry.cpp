// The installer's entry: command line, branch choice, install question and
// the one failure box an install can end with.
#include "installer/installer.h"
#include "platform/install_names.h"
#include "platform/text.h"

namespace installer {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Closes the held own file on every way out of the run.
struct SelfCloser {
  plat::SelfFile* file;
  ~SelfCloser() { plat::closeSelf(*file); }
};

}  // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();

  // The program path: backslashes are literal (paths are full of them) and
  // quotes only group, as the C runtime reads it.
  std::u16string program;
  bool quoted = false;
  for (; i < n && (quoted || !isBlank(line[i])); ++i) {
    if (line[i] == u'"')
      quoted = !quoted;
    else
      program += line[i];
  }
  args.push_back(program);

  for (;;) {
    while (i < n && isBlank(line[i])) ++i;
    if (i >= n) break;
    std::u16string arg;
    quoted = false;
    for (;;) {
      std::size_t slashes = 0;
      while (i < n && line[i] == u'\\') {
        ++slashes;
        ++i;
      }
      bool literal = true;  // whether line[i] itself is part of the argument
      if (i < n && line[i] == u'"') {
        if (slashes % 2 == 0) {
          if (quoted && i + 1 < n && line[i + 1] == u'"') {
            ++i;  // "" inside quotes: one literal quote, still quoted
          } else {
            literal = false;
            quoted = !quoted;
          }
        }
        slashes /= 2;
      }
      arg.append(slashes, u'\\');
      if (i >= n || (!quoted && isBlank(line[i]))) break;
      if (literal) arg += line[i];
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

bool isUninstallSwitch(std::u16string_view argument) {
  return text::equalFold(argument, u"/uninstall") || text::equalFold(argument, u"--uninstall");
}

namespace {

enum class Branch { install, uninstall };

// Uninstall when an argument after the first (the program's path) is the
// uninstall switch, or when the program's own file name (ownName, without
// its folder; "" when it cannot be found) is "Uninstall.exe" in any letter
// case. Install otherwise.
Branch chooseBranch(const std::vector<std::u16string>& args, std::u16string_view ownName) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (isUninstallSwitch(args[i])) return Branch::uninstall;
  // The uninstaller opened by itself (double-clicked in its folder) offers
  // to uninstall, never to install over itself.
  if (text::equalFold(ownName, names::uninstaller.wide())) return Branch::uninstall;
  return Branch::install;
}

}  // namespace

void runInstaller(std::u16string_view commandLine) {
  std::string ownPath;
  std::u16string ownName;
  // Unknown, the name counts for nothing: the arguments alone decide.
  if (plat::ok(plat::exePath(ownPath)))
    ownName = text::toUtf16(std::string_view(ownPath).substr(ownPath.find_last_of("\\/") + 1));
  if (chooseBranch(splitCommandLine(commandLine), ownName) == Branch::uninstall) {
    uninstall(ownPath);
    return;
  }
  // Taken before the question, which may stay open for as long as the user
  // likes: from here on the file cannot be renamed or replaced. Its error, if
  // any, fails the install after the Yes, before anything is made.
  plat::SelfFile self = plat::openSelf();
  const SelfCloser closer{&self};
  if (messageBox(installQuestionText, setupCaption, installQuestionFlags) != win::IDYES) return;
  if (const plat::Error err = install(self)) messageBox(installFailureText + err.text, setupCaption, installFailureFlags);
}

}  // namespace installer
