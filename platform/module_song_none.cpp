// ModuleSong for a system without a module player: no bytes load, so the
// sound service's loadSong fails with kSoundUnknownFormat, as it does for a
// file the player does not take. The rest is never reached: there is no song.

#include "platform/module_song.h"

#include "platform/sound.h"

namespace platform {

struct ModuleSongImpl {};

std::unique_ptr<ModuleSong> ModuleSong::load(const uint8_t*, size_t, int, End, int& error)
{
    error = kSoundUnknownFormat;
    return nullptr;
}

ModuleSong::~ModuleSong() { delete impl_; }

size_t ModuleSong::render(int16_t*, size_t, ZEventSink, void*) { return 0; }

void ModuleSong::restart() {}

formats::XmScanResult ModuleSong::scanResult() const { return formats::XmScanResult::NotXm; }

const formats::XmZScan& ModuleSong::zScan() const
{
    static const formats::XmZScan none;
    return none;
}

int ModuleSong::mixRate() const { return 0; }

} // namespace platform
