// The clock, and the start and end of the system, on Win32.

#include <windows.h>

#include "platform/port.h"

namespace platform::port {

// Nothing is started on Win32 before it is used: shutdown always has its look.
bool systemStarted() { return true; }

void closeSystem() { systemSound().close(); }

uint32_t tickCount() { return GetTickCount(); }

} // namespace platform::port
