// Force-included into GoogleTest and the Windows test programs.
//
// GoogleTest's own Notification is built on std::mutex and
// std::condition_variable, which the win32 thread model's libstdc++ (GCC 12)
// does not provide. GoogleTest only hands a Notification to threads that it
// starts for its own self-tests; the format tests start no threads, so this
// stand-in only has to be correct, not efficient.
#pragma once

#include <atomic>

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
