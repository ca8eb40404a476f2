// Fuzzes loading a module song (the Z scan, then the module player on the
// cleared copy) and rendering its first second, checking every Z event
// against what the scan found.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/module_song.h"

namespace {

void checkEvent(const platform::ZEvent& event, void* context)
{
    const auto& song = *static_cast<const platform::ModuleSong*>(context);
    bool listed = false;
    for (const formats::XmZCell& cell : song.zScan().cells)
        listed |= cell.pattern == event.pattern && cell.row == event.row && cell.channel == event.channel &&
                  cell.param == event.param;
    if (!listed)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int error = 0;
    auto song = platform::ModuleSong::load(data, size, 44100, platform::ModuleSong::End::Repeat, error);
    if (!song)
        return 0;
    std::vector<int16_t> out(2 * 4410);
    for (int i = 0; i < 10; ++i)
        song->render(out.data(), 4410, checkEvent, song.get());
    return 0;
}
