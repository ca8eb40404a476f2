#pragma once
// The system's own backends of the platform services: Win32 on Windows, SDL2
// elsewhere. Each set defines the same functions in its own namespace, which
// `backend` names here. Only platform/ sees this.

#if defined(_WIN32)
#include "platform/win32/win32_backends.h"
namespace platform {
namespace backend = win32;
}
#else
#include "platform/sdl/sdl_backends.h"
namespace platform {
namespace backend = sdl;
}
#endif
