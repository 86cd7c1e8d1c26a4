// The few Windows types, records and constants the two executables use,
// declared here so that only the files that talk to the real system need
// <windows.h>. Layouts are those of 64-bit Windows; UTF-16 text is char16_t,
// which has the same bits as Windows' wchar_t.
//
// A file that also includes <windows.h> must include this one first: the
// system header defines the same constant names as macros.
#pragma once

#if defined(_WINDOWS_) || defined(_WINUSER_)
#error "include platform headers before <windows.h>"
#endif

#include <cstddef>
#include <cstdint>

namespace win {

// Every handle (window, instance, font, cursor, key, menu) is a pointer-sized value.
using Handle = std::uintptr_t;
using WndProc = std::intptr_t (*)(Handle window, std::uint32_t message, std::uintptr_t wParam,
                                  std::intptr_t lParam);

struct POINT {
  std::int32_t X;
  std::int32_t Y;
};

struct RECT {
  std::int32_t Left;
  std::int32_t Top;
  std::int32_t Right;
  std::int32_t Bottom;
};
static_assert(sizeof(RECT) == 16);

struct WNDCLASSEX {
  std::uint32_t cbSize;
  std::uint32_t style;
  WndProc lpfnWndProc;
  std::int32_t cbClsExtra;
  std::int32_t cbWndExtra;
  Handle hInstance;
  Handle hIcon;
  Handle hCursor;
  Handle hbrBackground;
  const char16_t* lpszMenuName;
  const char16_t* lpszClassName;
  Handle hIconSm;
};

struct MSG {
  Handle Hwnd;
  std::uint32_t Message;
  std::uintptr_t WParam;
  std::uintptr_t LParam;
  std::uint32_t Time;
  POINT Pt;
  std::uint32_t Private;
};

static_assert(sizeof(void*) == 8, "Tindlewick is a 64-bit program");
static_assert(sizeof(POINT) == 8);
static_assert(sizeof(WNDCLASSEX) == 80);
static_assert(offsetof(WNDCLASSEX, lpfnWndProc) == 8);
static_assert(offsetof(WNDCLASSEX, hInstance) == 24);
static_assert(offsetof(WNDCLASSEX, hIconSm) == 72);
static_assert(sizeof(MSG) == 48);
static_assert(offsetof(MSG, Time) == 32);
static_assert(offsetof(MSG, Pt) == 36);

// COM: a GUID, a VARIANT holding a 32-bit integer, and the one interface the
// window uses, IAccPropServices (oleacc's annotation service), as the table
// of procedures that the object points to. Only the slots called are typed.
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
  bool operator==(const GUID&) const = default;
};
static_assert(sizeof(GUID) == 16);

struct VARIANT {
  std::uint16_t vt;
  std::uint16_t reserved1, reserved2, reserved3;
  std::int32_t lVal;  // when vt is VT_I4
  std::int32_t more[3];  // the rest of the value union (two pointers wide)
};
static_assert(sizeof(VARIANT) == 24);
constexpr std::uint16_t VT_I4 = 3;

struct IAccPropServices;
struct IAccPropServicesVtbl {
  void* QueryInterface;
  void* AddRef;
  std::uint32_t (*Release)(IAccPropServices* self);
  void* SetPropValue;
  void* SetPropServer;
  void* ClearProps;
  std::int32_t (*SetHwndProp)(IAccPropServices* self, Handle window, std::uint32_t objectId,
                              std::uint32_t childId, GUID property, VARIANT value);
  std::int32_t (*SetHwndPropStr)(IAccPropServices* self, Handle window, std::uint32_t objectId,
                                 std::uint32_t childId, GUID property, const char16_t* text);
  void* SetHwndPropServer;
  std::int32_t (*ClearHwndProps)(IAccPropServices* self, Handle window, std::uint32_t objectId,
                                 std::uint32_t childId, const GUID* properties, std::int32_t count);
};
struct IAccPropServices {
  const IAccPropServicesVtbl* lpVtbl;
};
static_assert(offsetof(IAccPropServicesVtbl, ClearHwndProps) == 9 * sizeof(void*));

constexpr GUID CLSID_AccPropServices{0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID IID_IAccPropServices{0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
// The annotated properties: the accessible name and state (MSAA), and UI
// Automation's live setting, which oleacc also takes as an annotation.
constexpr GUID PROPID_ACC_NAME{0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID PROPID_ACC_STATE{0xa8d4d5b0, 0x0a21, 0x42d0, {0xa5, 0xc0, 0x51, 0x4e, 0x98, 0x4f, 0x45, 0x7b}};
constexpr GUID LiveSetting_Property_GUID{0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr std::int32_t Polite = 1;  // LiveSetting: spoken when the reader is idle
constexpr std::uint32_t COINIT_APARTMENTTHREADED = 0x2;
constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
constexpr std::int32_t S_OK = 0;
constexpr std::int32_t S_FALSE = 1;
// The accessible object of a window's client area, itself rather than a child.
constexpr std::int32_t OBJID_CLIENT = -4;
constexpr std::int32_t CHILDID_SELF = 0;
constexpr std::uint32_t STATE_SYSTEM_CHECKED = 0x10;
constexpr std::uint32_t STATE_SYSTEM_FOCUSABLE = 0x100000;
constexpr std::uint32_t EVENT_OBJECT_STATECHANGE = 0x800A;
constexpr std::uint32_t EVENT_OBJECT_LIVEREGIONCHANGED = 0x8019;

// Messages
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_SETTEXT = 0x000C;
constexpr std::uint32_t WM_GETTEXT = 0x000D;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_SETFONT = 0x0030;
constexpr std::uint32_t WM_GETFONT = 0x0031;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t EM_SETSEL = 0x00B1;
// Asked by the dialog manager for the button that Enter presses; the answer
// carries DC_HASDEFID in its high word and the button's id in its low word.
constexpr std::uint32_t DM_GETDEFID = 0x0400;
constexpr std::uint32_t DC_HASDEFID = 0x534B;
// WM_ACTIVATE's low word when the window loses the activation.
constexpr std::uint32_t WA_INACTIVE = 0;

// Message boxes: MessageBoxW's style, one button set and one icon.
using MessageBoxFlags = std::uint32_t;
constexpr MessageBoxFlags MB_OK = 0x0;
constexpr MessageBoxFlags MB_YESNO = 0x4;
constexpr MessageBoxFlags MB_RETRYCANCEL = 0x5;
constexpr MessageBoxFlags MB_ICONWARNING = 0x30;  // the same as MB_ICONEXCLAMATION
constexpr MessageBoxFlags MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Window styles
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;      // a child's bit; the same as WS_MAXIMIZEBOX
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;  // a top-level window's
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_VSCROLL = 0x00200000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    // cppcheck-suppress badBitmaskCheck ; WS_OVERLAPPED is 0, named as Windows defines it
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200;
static_assert(WS_OVERLAPPEDWINDOW == 0x00CF0000);

// Styles of the system control classes
constexpr std::uint32_t SS_LEFT = 0x0;
constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
constexpr std::uint32_t ES_MULTILINE = 0x0004;
constexpr std::uint32_t ES_AUTOVSCROLL = 0x0040;
constexpr std::uint32_t ES_READONLY = 0x0800;

// Windows, classes, GDI
constexpr std::int32_t CW_USEDEFAULT = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t SW_SHOW = 5;
constexpr std::uintptr_t IDC_ARROW = 32512;  // a resource number passed as a pointer
constexpr Handle COLOR_WINDOW_BRUSH = 5 + 1;  // COLOR_WINDOW + 1
constexpr std::int32_t DEFAULT_GUI_FONT = 17;

// Registry. Predefined keys are 32-bit values sign-extended to pointer width.
constexpr Handle HKEY_CURRENT_USER =
    static_cast<Handle>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000001u)));
constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_DWORD = 4;
constexpr std::uint32_t KEY_WRITE = 0x20006;
constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr std::uint32_t RRF_RT_REG_SZ = 0x00000002;  // RegGetValueW: REG_SZ only, NUL-terminated

// Files
constexpr std::uint32_t MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr std::uint32_t MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
constexpr std::uint32_t MOVEFILE_WRITE_THROUGH = 0x8;

// Error codes the code and its tests name
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::uint32_t ERROR_HANDLE_DISK_FULL = 39;
constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr std::uint32_t ERROR_DISK_FULL = 112;
constexpr std::uint32_t ERROR_FILE_INVALID = 1006;
// What the uninstall tells apart when it removes and moves files and folders
constexpr std::uint32_t ERROR_NOT_SAME_DEVICE = 17;
constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
constexpr std::uint32_t ERROR_DIR_NOT_EMPTY = 145;
constexpr std::uint32_t ERROR_INVALID_NAME = 123;
constexpr std::uint32_t ERROR_DIRECTORY = 267;
// What deleteFile and movePath answer for a file that is not where its path
// says (a link whose target lies elsewhere): left alone.
constexpr std::uint32_t ERROR_REPARSE_POINT_ENCOUNTERED = 4395;

}  // namespace win
