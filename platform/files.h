#pragma once
// File services the standard library leaves to the system: files only their
// owner may read, 64-bit positions, the folder for temporary files.
// No SDL here: the archive reader and the command-line tools use it alone
// (library target platform_files).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Opens path for text writing, never through a symbolic link, creating it
// readable and writable by its owner only (mode 0600; on Windows an access
// list that names the current user alone). append = false truncates the file
// ("w"); true appends ("a"). nullptr when it cannot be opened, also when path
// names a symbolic link (a reparse point on Windows) or anything but a plain
// file (a FIFO, a device, a directory).
std::FILE* openPrivateFile(const char* path, bool append);

// Opens a data file for binary reading ("rb") without ever waiting: nullptr
// when path cannot be opened or names anything but a regular file (a folder,
// a FIFO, a device, a socket), with errno saying why (EISDIR, or EINVAL for
// the others). A FIFO is not waited on for a writer, and a file swapped for
// one after a check is still refused, since what was opened is what is checked.
std::FILE* openRegularFile(const char* path);

// True when path names something this process can open for reading (a file,
// a folder, a FIFO, ...). Never waits: a FIFO without a writer is not opened
// for good. errno says why on false.
bool canOpenForReading(const char* path);

// The system's folder for temporary files, without a trailing separator:
// TMPDIR when set and not empty, else /tmp; on Windows what GetTempPath
// answers (TMP, TEMP, the user's profile folder or the Windows folder).
std::string tempDirectory();

// Where a log file named fileName goes when its owner is given no place: the
// root of drive C: on Windows (the archive log is "C:\debug_unrar.txt" there),
// elsewhere the temporary folder.
std::string defaultLogPath(const char* fileName);

// Absolute 64-bit position of an open file; -1 on error.
int64_t tellFile(std::FILE* file);

// Moves to an absolute position (origin SEEK_SET) or by an offset (SEEK_CUR). True on success.
bool seekFile(std::FILE* file, int64_t offset, int origin);

// Reads a whole regular file into bytes. False, with a short reason in
// `reason` ("is a directory", "is not a regular file", "is larger than N
// bytes", or the system's text), when path names anything else, cannot be
// opened or read, or holds more than maxBytes.
bool readWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& reason,
                   uint64_t maxBytes = uint64_t{1} << 30);

// Writes bytes to a new file at path, or over the file there: they go to a
// temporary file beside it first, which takes the name only when every byte
// is written and the file is closed, so a failed write (a full disk, a file
// size limit) leaves no partial file behind. The file gets the permissions a
// new file gets. False with the reason in `error`.
bool writeWholeFile(const char* path, const uint8_t* data, size_t size, std::string& error);

} // namespace platform
