#pragma once
// The system's own text for a Win32 error code. Only platform/ sees this.

#include <windows.h>

#include <string>

namespace platform::win32 {

// FormatMessage's text for `error`, without the trailing period and line
// break; "error N" when the system has none.
std::string systemErrorText(DWORD error);

} // namespace platform::win32
