/*
 * Turns a failed procedure lookup into process exit, sparing callers a null check.
 */
#include "platform/bound_procs.h"

namespace win {

void* requireProc(Proc proc) {
  void* const address = boundProc(proc);
  if (address == nullptr) procUnavailable(proc);  // never returns
  return address;
}

}  // namespace win
