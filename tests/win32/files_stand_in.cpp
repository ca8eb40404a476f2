// readWholeFile for the sound test program, which links the mixer without the
// rest of the platform layer: plain C stdio, enough for the test's files.

#include "platform/files.h"

namespace platform {

bool readWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& reason, uint64_t maxBytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        reason = "cannot be opened";
        return false;
    }
    bytes.clear();
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
        if (bytes.size() > maxBytes) {
            reason = "is too large";
            std::fclose(file);
            return false;
        }
    }
    const bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok)
        reason = "cannot be read";
    return ok;
}

} // namespace platform
