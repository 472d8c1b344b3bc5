// MessageBoxA: a modal question or notice with a caption, a text and buttons.
#pragma once

#include <string>

#include "platform/base/windef.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box through the current backend and returns the button chosen. The default button is
// the one MB_DEFBUTTONn names among those that MB_* asks for.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace emberbox::platform::ui {

// The answer of the default button of a box of `type`.
int DefaultAnswer(UINT type);

// MessageBoxA with a detail: a paragraph that the backend shows apart from the text (see
// MessageBoxRequest::detail). An empty detail makes it MessageBoxA itself.
int MessageBoxWithDetail(HWND owner, LPCSTR text, const std::string& detail, LPCSTR caption, UINT type);

}  // namespace emberbox::platform::ui
