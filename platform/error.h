// The one error value of the platform layer and of the install steps.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// What a call that can fail returns. Empty on success; it then converts to
// false. A call site reads the right way round either bound to a name, where
// the error is used or passed on,
//
//   if (auto err = plat::tempDir(temp)) return err;
//
// or through ok, where only success matters:
//
//   if (plat::ok(plat::systemDir(system))) (void)plat::setCurrentDir(system);
//
// Never the bare value: "if (!plat::exePath(path))" reads as a failure and
// means success.
//
// code: the system's error code behind the failure, 0 for a failure of our
// own (a missing environment variable, a damaged download), so callers can
// branch on it ("not found" is an expected absence, not a failure to show).
// text: what a box shows, "op path: message" for a system failure (osError);
// empty on success.
struct [[nodiscard]] Error {
  std::uint32_t code = 0;
  std::string text;
  explicit operator bool() const { return code != 0 || !text.empty(); }
};

// True when the call succeeded.
inline bool ok(const Error& err) { return !err; }

}  // namespace plat
