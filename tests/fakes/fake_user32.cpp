// The user32 fakes: MessageBoxW (its boxes and answers are in fake.h) and the
// procedures of the simulator's window and message loop, RegisterClassExW,
// CreateWindowExW, DefWindowProcW, ShowWindow, UpdateWindow, GetMessageW,
// TranslateMessage, DispatchMessageW, IsDialogMessageW, PostQuitMessage,
// LoadCursorW, MoveWindow, InvalidateRect, SetWindowTextW, GetWindowTextW, GetWindowTextLengthW,
// SendMessageW, SetFocus and GetFocus (their state is in fake_windows.h).
// Call-log lines: "MessageBoxW owner=<h> flags=<f> caption=<utf8> text=<utf8>",
// and those of the window procedures listed in fake_windows.h.
#include <algorithm>

#include "tests/fakes/fake_windows.h"

namespace fake {

// Simulates enough of user32 in memory for window code to run without a real desktop. Creation
// adds an entry to a window table, and messages from creation, dispatch, closing and message boxes
// reach the window's procedure synchronously, inside the fake call that caused them. Procedures
// may therefore call back into these fakes while an outer call is still running, so state is
// stored and logged before a procedure is entered. Tests fill the input queue, the answers and the
// failure lists beforehand, then read the table and the call log. The static object at the end
// installs the fakes and registers the two reset functions.
std::deque<Window> windows;
std::vector<RegisteredClass> classes;
bool registerClassFails = false;
std::vector<int> createWindowFailing;
std::deque<Queued> queue;
std::vector<std::int32_t> quitCodes;
std::vector<win::MSG> dispatched;
std::vector<std::uint32_t> dialogTakes;
win::Handle focus = 0;
std::vector<Box> boxes;
std::deque<std::int32_t> answers;
std::function<void(const Box&)> whileBoxOpen;

namespace {

// Handle of the first table entry. A handle is this value plus the entry's index, which holds only
// because entries are flagged as destroyed and not erased.
constexpr win::Handle firstWindow = 0x10001;
constexpr std::uintptr_t WA_ACTIVE = 1;
// Counts creation attempts, failed ones included, so it can run ahead of the size of the window
// table.
int createWindowCalls = 0;

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Folds ASCII letters only; other characters pass through and must match exactly.
std::u16string upper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

// Class names compare without regard to letter case. The pointer goes into a vector, so it must
// not be kept across a new registration.
const RegisteredClass* findClass(const std::u16string& name) {
  for (const auto& c : classes)
    if (upper(c.name) == upper(name)) return &c;
  return nullptr;
}

// These classes need no registration. Their windows get a null procedure, so messages sent to them
// end in the fakes themselves.
bool systemClass(const std::u16string& name) {
  const auto u = upper(name);
  return u == u"STATIC" || u == u"BUTTON" || u == u"EDIT";
}

// Returns 0 when the handle is unknown or the window has no procedure, so callers can pass a null
// owner or a control without checking first. The destroyed flag is not consulted.
std::intptr_t sendToProc(win::Handle handle, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
  // Looked up again for every message: the table may grow while a procedure runs.
  const Window* w = findWindow(handle);
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(handle, message, wParam, lParam);
}

void destroy(win::Handle handle) {
  Window* w = findWindow(handle);
  if (w == nullptr || w->destroyed) return;
  // WM_DESTROY goes out before any flag is set, so the procedure still sees its window and
  // children as alive.
  sendToProc(handle, win::WM_DESTROY, 0, 0);
  // Only direct children are flagged, and they get no WM_DESTROY of their own. The entries stay,
  // which keeps later handles pointing at the right index.
  for (auto& child : windows)
    if (child.parent == handle) child.destroyed = true;
  if (Window* again = findWindow(handle)) again->destroyed = true;
}

std::int32_t fakeMessageBoxW(win::Handle owner, const char16_t* text, const char16_t* caption,
                             std::uint32_t type) {
  Box b{owner, text ? text : u"", caption ? caption : u"", type};
  // Stored before the callback and the activation messages run, so code called from them already
  // finds this box in the list.
  boxes.push_back(b);
  calls.push_back("MessageBoxW owner=" + hex(owner) + " flags=" + hex(type) + " caption=" +
                  utf8(b.caption) + " text=" + utf8(b.text));
  // The box takes the activation and the focus from its owner, and gives the
  // activation back when it closes.
  sendToProc(owner, win::WM_ACTIVATE, win::WA_INACTIVE, static_cast<std::intptr_t>(boxHandle));
  // Set only after the WA_INACTIVE message, so a procedure handling that message can still read
  // which control had the focus and remember it.
  focus = boxHandle;
  if (whileBoxOpen) whileBoxOpen(b);
  // Cleared before WA_ACTIVE is sent: the owner's procedure has to put the focus back itself, and
  // a focus it sets there is kept.
  focus = 0;
  sendToProc(owner, win::WM_ACTIVATE, WA_ACTIVE, static_cast<std::intptr_t>(boxHandle));
  // The answer is taken last, so a callback may still add one while the box is open. Answers are
  // used in order, and with none left the box reports OK.
  if (answers.empty()) return win::IDOK;
  const auto a = answers.front();
  answers.pop_front();
  return a;
}

std::uint16_t fakeRegisterClassExW(const win::WNDCLASSEX* cls) {
  const std::u16string name = cls->lpszClassName ? cls->lpszClassName : u"";
  calls.push_back("RegisterClassExW " + utf8(name));
  // A wrong cbSize or a name already registered, in any letter case, fails with 0 just as the
  // injected failure does.
  if (registerClassFails || cls->cbSize != sizeof(win::WNDCLASSEX) || findClass(name) != nullptr)
    return 0;
  RegisteredClass r{*cls, name};
  classes.push_back(r);
  classes.back().record.lpszClassName = classes.back().name.c_str();
  // The new class is already counted here, so the first registration returns 0xC001.
  return static_cast<std::uint16_t>(0xC000 + classes.size());
}

win::Handle fakeCreateWindowExW(std::uint32_t exStyle, const char16_t* className,
                                const char16_t* windowName, std::uint32_t style, std::int32_t x,
                                std::int32_t y, std::int32_t width, std::int32_t height,
                                win::Handle parent, win::Handle menu, win::Handle instance, void*) {
  const std::u16string cls = className ? className : u"";
  // Built early but logged only once the result is known, as both outcomes share the same text.
  std::string line = "CreateWindowExW class=" + utf8(cls) +
                     " text=" + (windowName ? utf8(windowName) : std::string("NULL")) +
                     " style=" + hex(style) + " ex=" + hex(exStyle) + " rect=" + dec(x) + "," +
                     dec(y) + "," + dec(width) + "," + dec(height) + " parent=" + hex(parent) +
                     " menu=" + hex(menu) + " instance=" + hex(instance);
  // The number is used up even when the call fails. With 2 in createWindowFailing the third call
  // returns 0; as no entry is added, the fourth call still gets handle 0x10003.
  const int call = createWindowCalls++;
  const RegisteredClass* registered = findClass(cls);
  if (contains(createWindowFailing, call) || (registered == nullptr && !systemClass(cls)) ||
      (parent != 0 && findWindow(parent) == nullptr)) {
    calls.push_back(line + " -> 0x0");
    return 0;
  }
  Window w;
  w.handle = firstWindow + windows.size();
  w.className = utf8(cls);
  w.text = windowName ? windowName : u"";
  w.style = style;
  w.exStyle = exStyle;
  w.id = menu;
  w.parent = parent;
  w.instance = instance;
  w.created = w.rect = Rect{x, y, width, height};
  // Copied now, while the class pointer is fresh: a procedure that registers another class during
  // WM_CREATE could move the vector's elements.
  w.proc = registered ? registered->record.lpfnWndProc : nullptr;
  windows.push_back(w);
  const win::Handle handle = w.handle;
  // Logged before the procedure runs, so the creation line of a parent precedes those of the
  // controls it makes in WM_CREATE.
  calls.push_back(line + " -> " + hex(handle));
  if (w.proc != nullptr) {
    // The lParam is 0, so a procedure run here gets no creation structure to read. An answer of -1
    // cancels the creation: the entry stays, flagged as destroyed, and the caller gets 0 although
    // the log shows the handle.
    if (sendToProc(handle, win::WM_CREATE, 0, 0) == -1) {
      findWindow(handle)->destroyed = true;
      return 0;
    }
    // Follows WM_CREATE, so controls made there exist by the time the procedure lays them out.
    sendToProc(handle, win::WM_SIZE, 0, clientSizeLParam(width, height));
    // A visible top-level window is activated as it is made.
    if (parent == 0 && (style & win::WS_VISIBLE) != 0)
      sendToProc(handle, win::WM_ACTIVATE, WA_ACTIVE, 0);
  }
  return handle;
}

std::intptr_t fakeDefWindowProcW(win::Handle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
  calls.push_back("DefWindowProcW " + hex(window) + " msg=" + hex(message) + " w=" + hex(wParam) +
                  " l=" + hex(static_cast<std::uintptr_t>(lParam)));
  if (message == win::WM_CLOSE) {  // the default answer to a close: destroy the window
    // Re-enters the window's procedure with WM_DESTROY before this call returns.
    destroy(window);
    return 0;
  }
  return defWindowProcResult;
}

std::int32_t fakeShowWindow(win::Handle window, std::int32_t cmd) {
  calls.push_back("ShowWindow " + hex(window) + " " + dec(cmd));
  return 0;
}

std::int32_t fakeUpdateWindow(win::Handle window) {
  calls.push_back("UpdateWindow " + hex(window));
  return findWindow(window) != nullptr;
}

std::int32_t fakeGetMessageW(win::MSG* msg, win::Handle, std::uint32_t, std::uint32_t) {
  std::int32_t result = 0;
  // Quit comes only once the queue is drained: entries still queued after PostQuitMessage are
  // delivered first. The latest quit code wins, and it is 0 if none was posted.
  if (queue.empty()) {
    *msg = win::MSG{};
    msg->Message = win::WM_QUIT;
    msg->WParam = quitCodes.empty() ? 0 : static_cast<std::uintptr_t>(quitCodes.back());
  } else {
    // The result is the test's choice, so an entry can also play a failing GetMessageW by giving
    // -1.
    result = queue.front().result;
    *msg = queue.front().msg;
    queue.pop_front();
  }
  calls.push_back("GetMessageW -> " + dec(result));
  return result;
}

std::int32_t fakeTranslateMessage(const win::MSG* msg) {
  calls.push_back("TranslateMessage " + hex(msg->Hwnd) + " msg=" + hex(msg->Message));
  return 0;
}

std::intptr_t fakeDispatchMessageW(const win::MSG* msg) {
  calls.push_back("DispatchMessageW " + hex(msg->Hwnd) + " msg=" + hex(msg->Message));
  // Recorded before the procedure runs, so nested dispatches appear in the order they began.
  dispatched.push_back(*msg);
  return sendToProc(msg->Hwnd, msg->Message, msg->WParam, static_cast<std::intptr_t>(msg->LParam));
}

std::int32_t fakeIsDialogMessageW(win::Handle dialog, win::MSG* msg) {
  calls.push_back("IsDialogMessageW " + hex(dialog) + " " + hex(msg->Hwnd) + " msg=" + hex(msg->Message));
  // Only the message number decides; the dialog handle and the message's target are just logged.
  const bool takes =
      std::find(dialogTakes.begin(), dialogTakes.end(), msg->Message) != dialogTakes.end();
  return takes ? 1 : 0;
}

win::Handle fakeSetFocus(win::Handle window) {
  calls.push_back("SetFocus " + hex(window));
  const win::Handle previous = focus;
  // Zero is let through and clears the focus. No focus messages are sent to either window.
  if (window != 0 && findWindow(window) == nullptr) return 0;  // an unknown window: no change
  focus = window;
  return previous;
}

win::Handle fakeGetFocus() {
  calls.push_back("GetFocus -> " + hex(focus));
  return focus;
}

void fakePostQuitMessage(std::int32_t code) {
  calls.push_back("PostQuitMessage " + dec(code));
  // Only records the code; fakeGetMessageW turns it into WM_QUIT later.
  quitCodes.push_back(code);
}

// The name is a resource number carried in a pointer, so it is compared and logged as an integer
// and must not be read as text.
win::Handle fakeLoadCursorW(win::Handle instance, const char16_t* name) {
  calls.push_back("LoadCursorW instance=" + hex(instance) +
                  " name=" + hex(reinterpret_cast<std::uintptr_t>(name)));
  return instance == 0 && reinterpret_cast<std::uintptr_t>(name) == win::IDC_ARROW ? arrowCursor : 0;
}

std::int32_t fakeInvalidateRect(win::Handle window, const win::RECT* rect, std::int32_t erase) {
  calls.push_back("InvalidateRect " + hex(window) + " " + (rect ? "rect" : "NULL") +
                  " erase=" + dec(erase));
  // A null window counts as success, since Windows takes it to mean all windows.
  return window == 0 || findWindow(window) != nullptr;
}

std::int32_t fakeMoveWindow(win::Handle window, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::int32_t repaint) {
  calls.push_back("MoveWindow " + hex(window) + " " + dec(x) + " " + dec(y) + " " + dec(width) +
                  " " + dec(height) + " repaint=" + dec(repaint));
  Window* w = findWindow(window);
  if (w == nullptr) return 0;
  // Only the current rectangle changes; the one given at creation stays for comparison. No WM_SIZE
  // is sent.
  w->rect = Rect{x, y, width, height};
  return 1;
}

std::int32_t fakeSetWindowTextW(win::Handle window, const char16_t* text) {
  calls.push_back("SetWindowTextW " + hex(window) + " " + (text ? utf8(text) : std::string("NULL")));
  Window* w = findWindow(window);
  if (w == nullptr) return 0;
  w->text = text ? text : u"";  // a null text empties the window, as in Windows
  constexpr std::uint32_t ES_MULTILINE = 0x4;
  // The class name is kept as the caller wrote it, so it is folded before the comparison.
  if (upper(fake::utf16(w->className)) == u"EDIT" && (w->style & ES_MULTILINE) == 0 && w->parent != 0) {
    const win::Handle parent = w->parent;
    // For a control with id 0x65 this gives 0x03000065. The mask keeps a larger id out of the
    // notification code in the high word.
    const auto wParam = static_cast<std::uintptr_t>((EN_CHANGE << 16) | (w->id & 0xFFFF));
    // The new text is already stored, so the parent's handler reads it back. The message is sent
    // even if the text is the same as before.
    sendToProc(parent, win::WM_COMMAND, wParam, static_cast<std::intptr_t>(window));
  }
  return 1;
}

std::int32_t fakeGetWindowTextLengthW(win::Handle window) {
  calls.push_back("GetWindowTextLengthW " + hex(window));
  const Window* w = findWindow(window);
  // Counts UTF-16 units without the terminator, so a buffer for fakeGetWindowTextW needs one more.
  return w ? static_cast<std::int32_t>(w->text.size()) : 0;
}

std::int32_t fakeGetWindowTextW(win::Handle window, char16_t* buffer, std::int32_t maxCount) {
  calls.push_back("GetWindowTextW " + hex(window) + " max=" + dec(maxCount));
  const Window* w = findWindow(window);
  // On this path the buffer is left untouched. Rejecting counts below 1 also keeps the subtraction
  // below from wrapping to a huge length.
  if (w == nullptr || maxCount <= 0) return 0;
  // One unit is reserved for the terminator: "hello" with maxCount 4 copies "hel", writes the null
  // at index 3 and returns 3.
  const auto n = std::min<std::size_t>(w->text.size(), static_cast<std::size_t>(maxCount) - 1);
  w->text.copy(buffer, n);
  buffer[n] = u'\0';
  return static_cast<std::int32_t>(n);
}

std::intptr_t fakeSendMessageW(win::Handle window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
  calls.push_back("SendMessageW " + hex(window) + " msg=" + hex(message) + " w=" + hex(wParam) +
                  " l=" + hex(static_cast<std::uintptr_t>(lParam)));
  Window* w = findWindow(window);
  if (w == nullptr) return 0;
  // Font and selection messages are answered from the table for every window, so a registered
  // procedure does not see them when they come through here.
  if (message == win::WM_SETFONT) {
    w->font = static_cast<win::Handle>(wParam);
    w->fontRedraw = lParam;
    return 0;
  }
  if (message == win::WM_GETFONT) return static_cast<std::intptr_t>(w->font);
  if (message == win::EM_SETSEL) {
    w->selection = {static_cast<std::int32_t>(wParam), static_cast<std::int32_t>(lParam)};
    return 0;
  }
  if (w->proc != nullptr) return w->proc(window, message, wParam, lParam);
  return 0;
}

// Emptying the table makes the next window 0x10001 again, and zeroing the call counter makes the
// indexes in createWindowFailing count from the start.
void resetWindows() {
  windows.clear();
  classes.clear();
  registerClassFails = false;
  createWindowFailing.clear();
  createWindowCalls = 0;
  queue.clear();
  quitCodes.clear();
  dispatched.clear();
  dialogTakes.clear();
  focus = 0;
}

void resetBoxes() {
  boxes.clear();
  answers.clear();
  // Dropped so that a callback holding references to one test's locals cannot run in the next.
  whileBoxOpen = nullptr;
}

// Its constructor runs during static initialization, so linking this code in is enough to install
// the fakes. A new fake needs its own setProc line here.
struct Init {
  Init() {
    namespace api = win::api;
    setProc(api::MessageBoxW, &fakeMessageBoxW);
    setProc(api::RegisterClassExW, &fakeRegisterClassExW);
    setProc(api::CreateWindowExW, &fakeCreateWindowExW);
    setProc(api::DefWindowProcW, &fakeDefWindowProcW);
    setProc(api::ShowWindow, &fakeShowWindow);
    setProc(api::UpdateWindow, &fakeUpdateWindow);
    setProc(api::GetMessageW, &fakeGetMessageW);
    setProc(api::TranslateMessage, &fakeTranslateMessage);
    setProc(api::DispatchMessageW, &fakeDispatchMessageW);
    setProc(api::IsDialogMessageW, &fakeIsDialogMessageW);
    setProc(api::SetFocus, &fakeSetFocus);
    setProc(api::GetFocus, &fakeGetFocus);
    setProc(api::PostQuitMessage, &fakePostQuitMessage);
    setProc(api::LoadCursorW, &fakeLoadCursorW);
    setProc(api::MoveWindow, &fakeMoveWindow);
    setProc(api::InvalidateRect, &fakeInvalidateRect);
    setProc(api::SetWindowTextW, &fakeSetWindowTextW);
    setProc(api::GetWindowTextW, &fakeGetWindowTextW);
    setProc(api::GetWindowTextLengthW, &fakeGetWindowTextLengthW);
    setProc(api::SendMessageW, &fakeSendMessageW);
    onReset(resetWindows);
    onReset(resetBoxes);
  }
} init;

}  // namespace

Window* findWindow(win::Handle handle) {
  // The lower bound is tested first, so the subtraction cannot go below zero. With three windows,
  // 0x10003 gives index 2 and 0x10004 gives null. Destroyed windows are still found.
  if (handle < firstWindow || handle - firstWindow >= windows.size()) return nullptr;
  return &windows[handle - firstWindow];
}

std::string windowText(win::Handle handle) {
  const Window* w = findWindow(handle);
  return w ? utf8(w->text) : std::string();
}

std::uint32_t clientSizeLParam(std::int32_t outerWidth, std::int32_t outerHeight) {
  // Negative sizes become 0: an outer width of 5 gives -3, which the mask alone would turn into
  // 65533.
  const auto clamp = [](std::int32_t v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v) & 0xFFFF; };
  // Width goes in the low word and height in the high word, as WM_SIZE carries them: 900 x 640
  // gives 0x0265037C.
  return clamp(outerWidth - 8) | (clamp(outerHeight - 27) << 16);
}

}  // namespace fake
