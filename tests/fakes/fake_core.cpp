// What every fake shares: the resolver behind win::boundProc, the call log,
// reset, and the text and number helpers of fake.h.
#include <cstdio>
#include <cstdlib>

#include "tests/fakes/fake.h"

namespace fake {
namespace {

// Bound procedures are looked up in a table here instead of in DLLs. setProc fills an entry,
// removeProc marks one as missing, and win::boundProc consults both. reset() empties the log,
// brings removed procedures back and runs the handlers added by onReset, while the addresses stay
// set. The other functions search the log and convert text and numbers.
struct Registry {
  void* procs[static_cast<std::size_t>(win::Proc::Count)] = {};
  bool removed[static_cast<std::size_t>(win::Proc::Count)] = {};
  std::vector<std::function<void()>> resetters;
};

// A function-local static exists from its first use. The fakes register from constructors of
// globals in other source files, whose order is not fixed, so a plain global might not be
// constructed yet.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

std::vector<std::string> calls;

std::vector<std::string> callsStartingWith(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

// Comparing two indexes shows which call came first. Check for -1 before doing so, as it is lower
// than any real index.
int callIndex(const std::string& prefix) {
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
  return -1;
}

void setProc(win::Proc proc, void* address) {
  registry().procs[static_cast<std::size_t>(proc)] = address;
}

// Only sets a flag; the address is kept, so reset() can bring the fake back.
void removeProc(win::Proc proc) { registry().removed[static_cast<std::size_t>(proc)] = true; }

void onReset(std::function<void()> resetter) { registry().resetters.push_back(std::move(resetter)); }

void reset() {
  calls.clear();
  for (auto& r : registry().removed) r = false;
  for (auto& r : registry().resetters) r();
}

std::string utf8(const std::u16string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t c = s[i];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
    // step of i skips the low half.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner has no UTF-8 form, so the replacement character stands in.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string hex(std::uintptr_t v) {
  char buf[32];
  (void)std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string dec(long long v) { return std::to_string(v); }

std::u16string utf16(const std::string& s) {
  // Test inputs are valid UTF-8.
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length and the top bits: E2 82 AC starts with 2 and n = 3, and the
    // loop below shifts in 02 and 2C for 0x20AC.
    std::uint32_t c;
    int n;
    if (b < 0x80) { c = b; n = 1; }
    else if (b < 0xE0) { c = b & 0x1F; n = 2; }
    else if (b < 0xF0) { c = b & 0x0F; n = 3; }
    else { c = b & 0x07; n = 4; }
    for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (c >= 0x10000) {
      // The reverse of the joining in utf8: 0x1F600 leaves 0xF600, which splits into D83D and
      // DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace fake

namespace win {

void* boundProc(Proc proc) {
  auto& r = fake::registry();
  const auto i = static_cast<std::size_t>(proc);
  // Tested first, so a test can remove a procedure that has no fake without running into the
  // abort.
  if (r.removed[i]) return nullptr;
  if (r.procs[i] == nullptr) {
    // A test that reaches a procedure nobody faked is broken: say which one.
    std::fprintf(stderr, "fake: bound procedure %s has no fake\n", procName(static_cast<Proc>(i)));
    std::abort();
  }
  return r.procs[i];
}

void procUnavailable(Proc proc) { throw fake::Unavailable{proc, procName(proc)}; }

// Tests link both programs' code: every list is bound here.
template <Proc P>
void* requireProc() {
  return requireProc(P);
}
// The template's body is only in this file, so an instance for each listed procedure is emitted
// here for other files to link to.
#define TW_PROC_INSTANCE(dll, name, ret, params) template void* requireProc<Proc::name>();
TW_BOUND_PROCS(TW_PROC_INSTANCE)
#undef TW_PROC_INSTANCE

}  // namespace win
