// Keeps the static C++ runtime's exception machinery out of the shipped executables.
//
// Nothing in Tindlewick throws: it is built with -fno-exceptions. But the
// library's growth paths still call its std::__throw_* helpers, and the
// default terminate handler drags in a C++ name demangler; together they add
// some 80 KB to each executable. Defining the helpers here, as a plain end of
// the process, lets the linker leave all of that out. The only way to reach
// them is running out of memory or a length beyond max_size(), where ending
// the process is what the library would do anyway without exceptions.
#include <cstdlib>
#include <new>

#if defined(__GLIBCXX__)
// NOLINTBEGIN(cert-dcl58-cpp,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl50-cpp): these replace the library's own reserved helpers, with its signatures
namespace std {
[[noreturn]] void __throw_length_error(const char*) { std::abort(); }
[[noreturn]] void __throw_logic_error(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
[[noreturn]] void __throw_invalid_argument(const char*) { std::abort(); }
[[noreturn]] void __throw_bad_alloc() { std::abort(); }
[[noreturn]] void __throw_bad_array_new_length() { std::abort(); }
[[noreturn]] void __throw_bad_function_call() { std::abort(); }
}  // namespace std

namespace __gnu_cxx {
[[noreturn]] void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
// NOLINTEND(cert-dcl58-cpp,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl50-cpp)

void* operator new(std::size_t size) {
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) std::abort();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

#if defined(__MINGW32__)
// The runtime's default handler of a math library error writes a line to
// standard error, which a GUI program does not have, and brings the C
// runtime's stream printing with it. Returning 0 leaves the error to errno
// and the function's own result, as the default does after its line.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's name for this hook
extern "C" int _matherr(struct _exception*) { return 0; }
#endif
