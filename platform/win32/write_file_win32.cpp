// Writing a whole file in one piece on Windows.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/files.h"

namespace platform {

namespace {

// FormatMessageA with FORMAT_MESSAGE_ALLOCATE_BUFFER stores a pointer to a buffer it allocated in
// text, hence the cast of &text and the LocalFree. A length of 0 falls back to "error N". Trailing
// newline, carriage-return and period characters are stripped so the text can end a longer
// message.
std::string systemErrorText(DWORD code)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

} // namespace

bool writeWholeFile(const char* path, const uint8_t* data, size_t size, std::string& error)
{
    const std::filesystem::path target(path);
    // The temporary file goes in the target's own folder, or "." when the path has no parent.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    char temporary[MAX_PATH];
    // With a unique value of 0, GetTempFileNameA creates an empty file under a fresh name, so the
    // CreateFileA below can use TRUNCATE_EXISTING.
    if (!GetTempFileNameA(folder.c_str(), "new", 0, temporary)) {
        error = "cannot create a file in " + folder + ": " + systemErrorText(GetLastError());
        return false;
    }
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    size_t done = 0;
    while (ok && done < size) {
        // Each write is capped at 2^30 bytes so the count fits in a DWORD. A write that reports 0
        // bytes ends the loop as a failure.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD written = 0;
        ok = WriteFile(file, data + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    // The write's error code is taken before CloseHandle can change it. A failed close counts only
    // when the writing succeeded.
    DWORD code = ok ? 0 : GetLastError();
    if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && ok) {
        ok = false;
        code = GetLastError();
    }
    if (!ok) {
        error = "cannot write " + target.string() + ": " + systemErrorText(code);
        DeleteFileA(temporary);
        return false;
    }
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move is flushed to disk.
    if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot put " + target.string() + " in place: " + systemErrorText(GetLastError());
        DeleteFileA(temporary);
        return false;
    }
    return true;
}

} // namespace platform
