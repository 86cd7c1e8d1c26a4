// The system procedures that Tindlewick calls by name: the simulator's, the
// shared and the installer's, three lists in one place.
//
// Each entry names its library, the procedure and its signature. Each real
// executable resolves only the entries of its own lists, at their first call: the library is loaded from
// the Windows system directory only (never from the executable's folder, where
// a planted DLL may wait), then the procedure is looked up by name and kept.
// Native tests link a different resolver that returns the fakes in tests/fakes/.
//
// Call sites read like the system call: api::MessageBoxW(owner, text, caption, flags).
// The call takes exactly the listed parameter types, so arguments convert as
// in a plain call and one of a wrong type fails to compile at the call site.
//
// A procedure that cannot be resolved (its library or the procedure itself is
// missing on this system):
// - the optional random sources, ProcessPrng, BCryptGenRandom and
//   SystemFunction036 (RtlGenRandom), are asked for with boundProc first and
//   skipped when it is null;
// - any other procedure is never called through a null pointer: a call through
//   api:: ends the process at once with exit code 0 (procUnavailable), as every
//   other way out of both executables does. Neither program can do its work
//   without them, and there is no one to report it to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

namespace win {

// One byte each in the table of every procedure's library.
enum class Dll : std::uint8_t { User32, Kernel32, Gdi32, Advapi32, Bcrypt, BcryptPrimitives, Ntdll, Ole32, Count };

// Three lists: what only the simulator calls, what both call, what only the
// installer calls. Each executable resolves only its own two lists (see
// requireProc below), so a procedure one program gains never grows the
// other. Keep a procedure in the list of the programs that call it.
// clang-format off
#define TW_WINDOW_PROCS(X) \
  X(User32, RegisterClassExW, std::uint16_t, (const WNDCLASSEX* cls)) \
  X(User32, CreateWindowExW, Handle, (std::uint32_t exStyle, const char16_t* className, const char16_t* windowName, std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, Handle parent, Handle menu, Handle instance, void* param)) \
  X(User32, DefWindowProcW, std::intptr_t, (Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)) \
  X(User32, ShowWindow, std::int32_t, (Handle window, std::int32_t cmdShow)) \
  X(User32, UpdateWindow, std::int32_t, (Handle window)) \
  X(User32, GetMessageW, std::int32_t, (MSG* msg, Handle window, std::uint32_t filterMin, std::uint32_t filterMax)) \
  X(User32, TranslateMessage, std::int32_t, (const MSG* msg)) \
  X(User32, DispatchMessageW, std::intptr_t, (const MSG* msg)) \
  X(User32, IsDialogMessageW, std::int32_t, (Handle dialog, MSG* msg)) \
  X(User32, SetFocus, Handle, (Handle window)) \
  X(User32, GetFocus, Handle, ()) \
  X(User32, PostQuitMessage, void, (std::int32_t exitCode)) \
  X(User32, LoadCursorW, Handle, (Handle instance, const char16_t* name)) \
  X(User32, InvalidateRect, std::int32_t, (Handle window, const RECT* rect, std::int32_t erase)) \
  X(User32, MoveWindow, std::int32_t, (Handle window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t repaint)) \
  X(User32, SetWindowTextW, std::int32_t, (Handle window, const char16_t* text)) \
  X(User32, GetWindowTextW, std::int32_t, (Handle window, char16_t* buffer, std::int32_t maxCount)) \
  X(User32, GetWindowTextLengthW, std::int32_t, (Handle window)) \
  X(User32, SendMessageW, std::intptr_t, (Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)) \
  X(User32, NotifyWinEvent, void, (std::uint32_t event, Handle window, std::int32_t objectId, std::int32_t childId)) \
  X(Kernel32, GetModuleHandleW, Handle, (const char16_t* moduleName)) \
  X(Gdi32, GetStockObject, Handle, (std::int32_t object)) \
  X(Gdi32, CreateFontW, Handle, (std::int32_t height, std::int32_t width, std::int32_t escapement, std::int32_t orientation, std::int32_t weight, std::uint32_t italic, std::uint32_t underline, std::uint32_t strikeOut, std::uint32_t charSet, std::uint32_t outPrecision, std::uint32_t clipPrecision, std::uint32_t quality, std::uint32_t pitchAndFamily, const char16_t* faceName)) \
  X(Gdi32, DeleteObject, std::int32_t, (Handle object)) \
  X(Ole32, CoInitializeEx, std::int32_t, (void* reserved, std::uint32_t coInit)) \
  X(Ole32, CoCreateInstance, std::int32_t, (const GUID* classId, void* outer, std::uint32_t context, const GUID* interfaceId, void** object)) \
  X(Ole32, CoUninitialize, void, ())
#define TW_SHARED_PROCS(X) \
  X(User32, MessageBoxW, std::int32_t, (Handle owner, const char16_t* text, const char16_t* caption, std::uint32_t type)) \
  X(Kernel32, FormatMessageW, std::uint32_t, (std::uint32_t flags, const void* source, std::uint32_t messageId, std::uint32_t languageId, char16_t* buffer, std::uint32_t size, void* arguments)) \
  X(Advapi32, SystemFunction036, std::uint8_t, (void* buffer, std::uint32_t length)) \
  X(BcryptPrimitives, ProcessPrng, std::int32_t, (std::uint8_t* buffer, std::size_t count)) \
  X(Bcrypt, BCryptGenRandom, std::int32_t, (Handle algorithm, std::uint8_t* buffer, std::uint32_t count, std::uint32_t flags))
#define TW_INSTALLER_PROCS(X) \
  X(Kernel32, MoveFileExW, std::int32_t, (const char16_t* existing, const char16_t* replacement, std::uint32_t flags)) \
  X(Advapi32, RegCreateKeyExW, std::int32_t, (Handle root, const char16_t* subKey, std::uint32_t reserved, char16_t* className, std::uint32_t options, std::uint32_t access, void* security, Handle* result, std::uint32_t* disposition)) \
  X(Advapi32, RegSetValueExW, std::int32_t, (Handle key, const char16_t* valueName, std::uint32_t reserved, std::uint32_t type, const std::uint8_t* data, std::uint32_t byteCount)) \
  X(Advapi32, RegCloseKey, std::int32_t, (Handle key)) \
  X(Advapi32, RegDeleteTreeW, std::int32_t, (Handle root, const char16_t* subKey)) \
  X(Advapi32, RegOpenKeyExW, std::int32_t, (Handle root, const char16_t* subKey, std::uint32_t options, std::uint32_t access, Handle* result)) \
  X(Advapi32, RegGetValueW, std::int32_t, (Handle key, const char16_t* subKey, const char16_t* valueName, std::uint32_t flags, std::uint32_t* type, void* data, std::uint32_t* byteCount)) \
  X(Bcrypt, BCryptHash, std::int32_t, (Handle algorithm, const std::uint8_t* secret, std::uint32_t secretSize, const std::uint8_t* input, std::uint32_t inputSize, std::uint8_t* output, std::uint32_t outputSize)) \
  X(Ntdll, NtAreMappedFilesTheSame, std::int32_t, (const void* imageView, const void* fileView))
// Every procedure, the three lists in this order: the simulator's two lists
// and the installer's two are each one run of Proc.
#define TW_BOUND_PROCS(X) TW_WINDOW_PROCS(X) TW_SHARED_PROCS(X) TW_INSTALLER_PROCS(X)
// clang-format on

#define TW_PROC_ENUM(dll, name, ret, params) name,
enum class Proc { TW_BOUND_PROCS(TW_PROC_ENUM) Count };
// The window's list and the shared one alone, to count them.
enum class WindowProcs { TW_WINDOW_PROCS(TW_PROC_ENUM) Count };
enum class SharedProcs { TW_SHARED_PROCS(TW_PROC_ENUM) Count };
#undef TW_PROC_ENUM

// Where the shared and the installer's lists begin in Proc.
inline constexpr std::size_t sharedProcsFirst = static_cast<std::size_t>(WindowProcs::Count);
inline constexpr std::size_t installerProcsFirst =
    sharedProcsFirst + static_cast<std::size_t>(SharedProcs::Count);

// The procedure's address, resolved at its first call and kept; null when the
// library or the procedure does not exist on this system, or is not in this
// executable's lists.
void* boundProc(Proc proc);

// Ends the process with exit code 0 (ExitProcess); called instead of a
// procedure that cannot be resolved. Native tests replace it.
[[noreturn]] void procUnavailable(Proc proc);

// boundProc's address; never null: when it is, procUnavailable ends the process.
void* requireProc(Proc proc);
// The same for one procedure, defined only for those of the executable's own
// lists (next to its resolver): a call of the other program's procedure does
// not link.
template <Proc P>
void* requireProc();

// Exported names, each ended by a NUL, as one block of text: a table of
// pointers would cost a pointer and a relocation a name. TW_PROC_NAME makes
// one list's block; each executable's resolver keeps only its own.
#define TW_PROC_NAME(dll, name, ret, params) #name "\0"

// Where each of count names starts in a block of them, and last where the
// block ends.
template <std::size_t count>
struct NameOffsets {
  std::uint16_t at[count + 1];
};
template <std::size_t count, std::size_t size>
constexpr NameOffsets<count> nameOffsets(const char (&text)[size]) {
  NameOffsets<count> offsets{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    offsets.at[i] = static_cast<std::uint16_t>(at);
    while (text[at] != '\0') ++at;
    ++at;
  }
  offsets.at[count] = static_cast<std::uint16_t>(at);
  return offsets;
}

// Every procedure's name, in Proc order (for the fakes' messages).
inline constexpr char procNameText[] = TW_BOUND_PROCS(TW_PROC_NAME);
inline constexpr auto procNameOffsets =
    nameOffsets<static_cast<std::size_t>(Proc::Count)>(procNameText);
// One name a procedure: the names end where the text does (its own NUL aside).
static_assert(procNameOffsets.at[static_cast<std::size_t>(Proc::Count)] == sizeof procNameText - 1);

// The procedure's exported name.
constexpr const char* procName(Proc proc) {
  return procNameText + procNameOffsets.at[static_cast<std::size_t>(proc)];
}

namespace api {

// A callable with exactly the parameter types of the procedure type Fn.
template <Proc P, typename Fn>
struct Bound;
template <Proc P, typename R, typename... A>
struct Bound<P, R (*)(A...)> {
  R operator()(A... args) const {
    return reinterpret_cast<R (*)(A...)>(requireProc<P>())(args...);
  }
};

#define TW_PROC_CALL(dll, name, ret, params)                                    \
  using name##_fn = ret(*) params; /* NOLINT(bugprone-macro-parentheses): params is a whole "(...)" list */ \
  inline constexpr Bound<Proc::name, name##_fn> name{}; /* NOLINT(bugprone-macro-parentheses): a declared name */
TW_BOUND_PROCS(TW_PROC_CALL)
#undef TW_PROC_CALL

}  // namespace api

}  // namespace win
