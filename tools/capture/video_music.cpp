#include "tools/capture/video_music.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/mp3_stream.h"

namespace {

constexpr int kMixRate = 44100;                         // the show's
constexpr uint64_t kMaxMusicBytes = uint64_t{256} << 20; // as the show's music player

} // namespace

bool musicPlayable(const std::string& path, std::string& reason)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if (!platform::readWholeFile(path.c_str(), *bytes, reason, kMaxMusicBytes)) {
        // The service's own reasons read "is ..."; the rest are the system's text.
        if (reason.rfind("is ", 0) != 0)
            reason = "cannot be read (" + reason + ")";
        return false;
    }
    const size_t size = bytes->size();
    int error = 0;
    // Opening decodes the first samples: a header alone is not music.
    if (!platform::Mp3Stream::open(std::shared_ptr<const uint8_t[]>(bytes, bytes->data()), size, kMixRate, false,
                                   error)) {
        reason = "holds no MP3 data that decodes";
        return false;
    }
    return true;
}
