// The end-to-end driver's toolkit: checks, processes, message boxes, the
// simulator's window, files and the registry, all seen from outside the
// product the way a user (or Windows) sees it.
//
// Every wait is bounded; a window that does not turn up in time is a failed
// check, never a hang. Every process the driver starts, or finds running from
// the product, is remembered and terminated by sweep().
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The longest any single wait may take: a hang guard far above a loaded
// machine (a box or a window comes in seconds there); every wait ends as
// soon as what it waits for comes, so only a failure waits this long.
constexpr DWORD kWaitMs = 120000;

// ---- reporting ------------------------------------------------------------

// Prints "ok - <group>: <name>" or "FAIL - <group>: <name>: <detail>" and
// counts it. Returns ok, so callers can stop a chain of dependent checks.
bool check(bool ok, const std::string& name, const std::string& detail = "");
// Equality with a readable detail (texts shown with \n, \r and \t visible).
bool checkEq(const std::wstring& got, const std::wstring& want, const std::string& name);
bool checkEq(const std::string& got, const std::string& want, const std::string& name);
bool checkEq(long long got, long long want, const std::string& name);
// A scenario that Wine cannot show faithfully: "NOTE - <group>: <text>".
void note(const std::string& text);
void setGroup(const std::string& group);
int passedCount();
int failedCount();
void line(const std::string& text);   // one raw output line, flushed

// ---- text -----------------------------------------------------------------

std::string utf8(const std::wstring& w);
std::wstring wide(const std::string& s);
std::string visible(const std::wstring& w);   // escapes control characters
std::string visible(const std::string& s);
std::wstring trimCrLf(std::wstring w);
// Windows' own message for an error code, asked as the product asks for it.
std::wstring systemMessage(DWORD code);

// ---- files and folders ----------------------------------------------------

bool fileExists(const std::wstring& path);
bool dirExists(const std::wstring& path);
bool readBytes(const std::wstring& path, std::string& bytes);
bool writeBytes(const std::wstring& path, const std::string& bytes);
bool makeDirs(const std::wstring& path);
void removeTree(const std::wstring& path);   // best effort, for scratch folders
bool copyFile(const std::wstring& from, const std::wstring& to);
std::wstring joinPath(const std::wstring& a, const std::wstring& b);
std::wstring parentOf(const std::wstring& path);

// ---- environment ----------------------------------------------------------

// The variables a product process gets: the driver's own environment without
// LOCALAPPDATA and APPDATA (any letter case), plus what a scenario sets.
// A variable set to an empty value is passed as "NAME=".
struct Env {
  std::vector<std::pair<std::wstring, std::wstring>> set;
  std::vector<std::wstring> drop;   // further names to leave out (e.g. TZ)
};
Env appEnv(const std::wstring& localAppData, const std::wstring& appData);

// ---- processes ------------------------------------------------------------

struct Proc {
  HANDLE handle = nullptr;
  DWORD pid = 0;
};
// Starts exe with the command line "\"exe\" args" (or exactly cmdLine when
// given) and the explicit environment; remembers the process for sweep().
// With exe empty, the system finds the program in cmdLine, as the list of
// installed programs starts an UninstallString.
bool start(const std::wstring& exe, const std::wstring& args, const Env& env, Proc& out,
           const std::wstring* cmdLine = nullptr);
// What a start may set beyond the command line and the environment.
struct StartOptions {
  const std::wstring* cmdLine = nullptr;            // exactly this command line
  const std::wstring* currentDirectory = nullptr;   // the new process's; the driver's own when null
  // An inheritable handle given as standard output and error; the process
  // inherits it and nothing else.
  HANDLE stdOutput = nullptr;
  // Started with CREATE_SUSPENDED; the caller resumes the thread it gets here
  // and closes it.
  HANDLE* suspendedThread = nullptr;
};
bool start(const std::wstring& exe, const std::wstring& args, const Env& env, Proc& out,
           const StartOptions& options);
// Waits for the exit; false on timeout. code receives the exit code.
bool waitExit(const Proc& p, DWORD ms, DWORD& code);
bool running(const Proc& p);
// Remembers a process found by its window (started by the product, not by us).
Proc adopt(DWORD pid);
std::wstring imagePath(const Proc& p);
// Terminates every remembered process that still runs and forgets them all.
void sweep();

// ---- message boxes --------------------------------------------------------

struct Box {
  HWND hwnd = nullptr;
  DWORD pid = 0;
  std::wstring caption;
  std::wstring text;       // the static control with id 0xFFFF
  bool hasOk = false, hasYes = false, hasNo = false, hasRetry = false, hasCancel = false;
  HWND owner = nullptr;
};
// The first visible message box of process pid (any process when pid is 0).
bool findBox(DWORD pid, Box& out);
bool waitBox(DWORD pid, Box& out, DWORD ms = kWaitMs);
// Posts WM_COMMAND with the button id and waits until the box is gone.
bool answer(const Box& box, int id);
// A box of this process right now? (for "no box was shown" checks)
bool anyBox(DWORD pid);
std::string buttons(const Box& b);   // "OK", "Yes/No", "Retry/Cancel", ...

// ---- the simulator's window -----------------------------------------------

extern const wchar_t* const kSimClass;
// Visible top-level windows of the simulator's class (of process pid when
// nonzero).
std::vector<HWND> simWindows(DWORD pid = 0);
HWND waitSim(DWORD pid, DWORD ms = kWaitMs);

struct Child {
  HWND hwnd = nullptr;
  std::wstring cls;
  int id = 0;
  std::wstring text;
  DWORD style = 0, exStyle = 0;
  RECT rect{};   // in the parent's client coordinates
};
std::vector<Child> children(HWND parent);
std::wstring getText(HWND w);
bool setText(HWND w, const std::wstring& text);
// Posts WM_COMMAND(id) and waits until the window's thread has run it (or
// opened a modal box from it).
void press(HWND main, int id);
// Waits until the window's thread has handled everything posted so far.
void sync(HWND w);
bool setClientSize(HWND w, int width, int height);
RECT clientRect(HWND w);
RECT windowRect(HWND w);
// Posts WM_CLOSE and waits for the process to end; the exit code in code.
bool closeSim(HWND w, const Proc& p, DWORD& code);

// ---- registry -------------------------------------------------------------

struct RegValue {
  bool found = false;
  DWORD type = 0;
  std::string data;   // raw bytes as stored
};
RegValue readRegValue(HKEY root, const std::wstring& subkey, const std::wstring& name);
bool regKeyExists(HKEY root, const std::wstring& subkey);
void regDeleteTree(HKEY root, const std::wstring& subkey);

// ---- screenshots ----------------------------------------------------------

// With a screenshot folder set (--screens), prints "SCREENSHOT <name> x y w h"
// for the window's screen rectangle and waits (bounded) until the shell has
// taken the picture and created <folder>\<name>.done. Otherwise does nothing.
// The window is asked to paint everything first, unless asIs: then the
// picture shows what the window itself left on the screen.
void setScreenshotFolder(const std::wstring& folder);
// The folder given as --screens (the runner's folder of markers); "" when none.
const std::wstring& screenshotFolderGiven();
void screenshot(const std::string& name, HWND w, bool asIs = false);

// ---- Unix links -------------------------------------------------------------
// Asks the session (scripts/lib/wine-session.sh, through the marker folder of
// --screens) for a Unix symbolic link at link leading to target, which need
// not exist: prints 'LINK "<target>" "<link>"' (Windows paths, each in double
// quotes) and waits, bounded, for link.done in the marker folder. True once
// the marker came; the caller checks the link itself.
bool requestLink(const std::wstring& target, const std::wstring& link);

}  // namespace e2e
