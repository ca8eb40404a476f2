#pragma once
// The fuzzer's bytes as an archive file, for the targets whose readers take a
// path: one file per process in TMPDIR (else /tmp), rewritten for each input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The file's path, "<TMPDIR>/<stem>_<pid>.rar".
inline std::string fuzzArchivePath(const char* stem)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "_" + std::to_string(::getpid()) + ".rar";
}

// Writes the input to path; false when the file cannot be made.
inline bool writeFuzzArchive(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
}
