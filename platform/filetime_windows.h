// A FILETIME as the platform counts time, for the *_windows.cpp files that
// read the system's clock.
#pragma once

#include <cstdint>

namespace plat {

// Nanoseconds since 1970-01-01T00:00:00Z; a FILETIME counts 100 ns since 1601.
inline std::int64_t unixNanosOf(const FILETIME& ft) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = ft.dwLowDateTime;
  ticks.HighPart = ft.dwHighDateTime;
  constexpr std::int64_t unixEpochTicks = 116444736000000000LL;  // 1970-01-01
  return (static_cast<std::int64_t>(ticks.QuadPart) - unixEpochTicks) * 100;
}

}  // namespace plat
