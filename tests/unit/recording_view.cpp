/*
 * Implements the sandbox's window functions by logging each call to fake::calls and working on
 * three plain strings. Tests set those strings as the user's input and read them back as the
 * result.
 */
#include "tests/unit/recording_view.h"

#include "app/sandbox/view.h"
#include "tests/fakes/fake.h"

namespace view {

std::string recipient;
std::string amount;
std::string status;

namespace {

void record(const std::string& line) { fake::calls.push_back("view " + line); }

// The constructor of this static object registers the hook before main runs, so no test has to do
// it.
struct Init {
  Init() {
    fake::onReset([] {
      recipient = "Recipient: tdtest_...";
      amount = "Amount";
      status.clear();
    });
  }
} init;

}  // namespace

std::vector<std::string> calls() { return fake::callsStartingWith("view "); }

}  // namespace view

std::string recipientText() {
  view::record("recipientText");
  return view::recipient;
}

std::string amountText() {
  view::record("amountText");
  return view::amount;
}

void clearSendFields() {
  view::record("clearSendFields");
  view::recipient.clear();
  view::amount.clear();
}

void showRefusal(const std::string& reason, SendField fault) {
  // Any fault other than Recipient is logged as "amount".
  view::record(std::string("showRefusal ") +
               (fault == SendField::Recipient ? "recipient " : "amount ") + reason);
}

void updateUI() { view::record("updateUI"); }

void updateActivity() { view::record("updateActivity"); }

void setStatus(const std::string& text) {
  view::record("setStatus " + text);
  view::status = text;
}
