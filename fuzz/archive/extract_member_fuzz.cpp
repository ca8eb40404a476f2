// Archive bytes from the fuzzer, extracted by name the way the show does,
// with and without a password.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive_reader.h"
#include "archive/debug_log.h"
#include "fuzz/archive/fuzz_archive_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        // Not a regular file: logging stays off, which keeps the fuzzer fast.
        setDebugLogPath("/dev/null");
        return fuzzArchivePath("extract_member_fuzz");
    }();
    if (!writeFuzzArchive(path, data, size))
        return 0;

    for (const char* password : {"", "pw"}) {
        uint8_t* out = nullptr;
        uint32_t outSize = 0;
        int ok = extractArchiveMember(&out, &outSize, "a", path.c_str(), password);
        if (!ok && (out || outSize))
            std::abort(); // a failure must leave nothing behind
        if (ok && !out)
            std::abort();
        if (out) {
            // Touch every byte: the block must be exactly outSize long.
            volatile uint8_t sum = 0;
            for (uint32_t i = 0; i < outSize; ++i)
                sum = uint8_t(sum + out[i]);
            std::free(out);
        }
    }
    std::remove(path.c_str());
    return 0;
}
