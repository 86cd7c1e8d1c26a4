// The calendar clock on the real system. Apart from the rest of the layer
// because only the simulator tells the time of day: an executable imports
// whatever procedure any object it links names, called or not.
#include <windows.h>

#include "platform/filetime_windows.h"
#include "platform/platform.h"

namespace plat {

namespace {

CivilTime civil(const SYSTEMTIME& t) {
  CivilTime c;
  c.year = t.wYear;
  c.month = t.wMonth;
  c.day = t.wDay;
  c.hour = t.wHour;
  c.minute = t.wMinute;
  c.second = t.wSecond;
  return c;
}

}  // namespace

Now now() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  Now result;
  result.unixNanos = unixNanosOf(ft);
  SYSTEMTIME utc, local;
  FileTimeToSystemTime(&ft, &utc);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  result.utc = civil(utc);
  result.local = civil(local);
  return result;
}

}  // namespace plat
