// inspect zxx FILE.xm: renders the song once, faster than real time, through
// the show's own module player and lists every Z command as its row plays.

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/xm_z_scan.h"
#include "platform/files.h"
#include "platform/module_song.h"

namespace {

constexpr int kMixRate = 44100; // the show's mixing rate
// A song that never ends (libopenmpt stops at the first repeat, but a damaged
// file should not keep the tool busy for ever): one hour of music at most.
constexpr uint64_t kMaxFrames = uint64_t{kMixRate} * 60 * 60;

struct Listing {
    size_t count = 0;
};

void printEvent(const platform::ZEvent& event, void* context)
{
    const uint64_t ms = (event.frame * 1000 + kMixRate / 2) / kMixRate;
    std::printf("%" PRIu64 " %d %d %d %d %u\n", ms, event.order, event.pattern, event.row, event.channel,
                static_cast<unsigned>(event.param));
    ++static_cast<Listing*>(context)->count;
}

} // namespace

int inspectZxx(int, char** argv)
{
    const char* path = argv[0];
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!platform::readWholeFile(path, bytes, reason)) {
        std::fprintf(stderr, "inspect zxx: cannot read %s: %s\n", path, reason.c_str());
        return 1;
    }

    formats::XmZScan scan;
    switch (formats::scanXmZCommands(bytes.data(), bytes.size(), scan)) {
    case formats::XmScanResult::Ok:
        break;
    case formats::XmScanResult::NotXm:
        std::fprintf(stderr, "inspect zxx: %s is not an XM module\n", path);
        return 1;
    case formats::XmScanResult::UnsupportedVersion:
        std::fprintf(stderr, "inspect zxx: %s is an XM older than version 1.04, which is not read\n", path);
        return 1;
    case formats::XmScanResult::Truncated:
        std::fprintf(stderr, "inspect zxx: %s ends inside its patterns; listing what is there\n", path);
        break;
    }

    int error = 0;
    auto song = platform::ModuleSong::load(bytes.data(), bytes.size(), kMixRate, platform::ModuleSong::End::Stop, error);
    if (!song) {
        std::fprintf(stderr, "inspect zxx: the module player does not take %s (error %d)\n", path, error);
        return 1;
    }

    Listing listing;
    std::vector<int16_t> buffer(2 * 4096);
    uint64_t frames = 0;
    while (frames < kMaxFrames) {
        const size_t got = song->render(buffer.data(), buffer.size() / 2, printEvent, &listing);
        frames += got;
        if (got < buffer.size() / 2)
            break;
    }
    if (frames >= kMaxFrames)
        std::fprintf(stderr, "inspect zxx: stopped after an hour of music\n");
    std::printf("%zu Z events\n", listing.count);
    return 0;
}
