#include "platform/module_song.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/sound.h"

namespace platform {

struct ModuleSongImpl {
    openmpt_module* module = nullptr;
    int mixRate = 0;
    // Where a song that stops ends, in frames: the player renders a short
    // tail after it while reporting the first row again, where the song
    // would start to repeat. No end for a song that repeats.
    uint64_t endFrame = std::numeric_limits<uint64_t>::max();
    formats::XmScanResult scanResult = formats::XmScanResult::NotXm;
    formats::XmZScan scan;
    uint64_t framesRendered = 0;
    // The position seen after the last block; a change means a new row started.
    int32_t lastOrder = -1;
    int32_t lastPattern = -1;
    int32_t lastRow = -1;
};

namespace {

bool cellBefore(const formats::XmZCell& cell, std::pair<int32_t, int32_t> patternRow)
{
    return cell.pattern < patternRow.first || (cell.pattern == patternRow.first && cell.row < patternRow.second);
}

bool rowBefore(std::pair<int32_t, int32_t> patternRow, const formats::XmZCell& cell)
{
    return patternRow.first < cell.pattern || (patternRow.first == cell.pattern && patternRow.second < cell.row);
}

} // namespace

std::unique_ptr<ModuleSong> ModuleSong::load(const uint8_t* bytes, size_t size, int mixRate, End end, int& error)
{
    auto impl = std::make_unique<ModuleSongImpl>();
    impl->mixRate = mixRate;
    const uint8_t* playerBytes = bytes;
    std::vector<uint8_t> cleared;
    if (formats::looksLikeXm(bytes, size)) {
        impl->scanResult = formats::scanXmZCommands(bytes, size, impl->scan);
        if (!impl->scan.cells.empty()) {
            cleared.assign(bytes, bytes + size);
            formats::clearXmZCells(cleared.data(), cleared.size(), impl->scan);
            playerBytes = cleared.data();
        }
    }

    // Dither off: the same song renders to the same samples every time.
    const openmpt_module_initial_ctl ctls[] = {{"dither", "0"}, {nullptr, nullptr}};
    int playerError = OPENMPT_ERROR_OK;
    impl->module = openmpt_module_create_from_memory2(playerBytes, size, openmpt_log_func_silent, nullptr,
                                                      openmpt_error_func_ignore, nullptr, &playerError, nullptr, ctls);
    if (!impl->module) {
        error = playerError == OPENMPT_ERROR_OUT_OF_MEMORY ? kSoundOutOfMemory : kSoundUnknownFormat;
        return nullptr;
    }
    openmpt_module_set_repeat_count(impl->module, end == End::Repeat ? -1 : 0);
    const double seconds = openmpt_module_get_duration_seconds(impl->module);
    if (end == End::Stop && std::isfinite(seconds) && seconds > 0)
        impl->endFrame = static_cast<uint64_t>(std::llround(seconds * mixRate));
    error = kSoundOk;
    return std::unique_ptr<ModuleSong>(new ModuleSong(impl.release()));
}

ModuleSong::~ModuleSong()
{
    openmpt_module_destroy(impl_->module);
    delete impl_;
}

size_t ModuleSong::render(int16_t* out, size_t frames, ZEventSink sink, void* context)
{
    ModuleSongImpl& s = *impl_;
    size_t done = 0;
    while (done < frames) {
        const size_t want = std::min(kZBlockFrames, frames - done);
        const size_t got = openmpt_module_read_interleaved_stereo(s.module, s.mixRate, want, out + 2 * done);
        if (got == 0)
            break; // the end of a song that does not repeat
        // A row seen in a block that reaches past the end is the song's first
        // row again, which does not play: no row of the song starts within a
        // block (16 frames) of its end.
        const bool ended = s.framesRendered + got > s.endFrame;
        const int32_t order = openmpt_module_get_current_order(s.module);
        const int32_t pattern = openmpt_module_get_current_pattern(s.module);
        const int32_t row = openmpt_module_get_current_row(s.module);
        if (!ended && (order != s.lastOrder || pattern != s.lastPattern || row != s.lastRow)) {
            s.lastOrder = order;
            s.lastPattern = pattern;
            s.lastRow = row;
            const auto key = std::make_pair(pattern, row);
            auto first = std::lower_bound(s.scan.cells.begin(), s.scan.cells.end(), key, cellBefore);
            auto last = std::upper_bound(first, s.scan.cells.end(), key, rowBefore);
            for (auto cell = first; cell != last && sink; ++cell) {
                const ZEvent event{s.framesRendered + (got - 1) / 2, order, pattern, row, cell->channel, cell->param};
                sink(event, context);
            }
        }
        s.framesRendered += got;
        done += got;
        if (got < want)
            break;
    }
    return done;
}

void ModuleSong::restart()
{
    openmpt_module_set_position_order_row(impl_->module, 0, 0);
    impl_->framesRendered = 0;
    impl_->lastOrder = impl_->lastPattern = impl_->lastRow = -1;
}

formats::XmScanResult ModuleSong::scanResult() const { return impl_->scanResult; }
const formats::XmZScan& ModuleSong::zScan() const { return impl_->scan; }
int ModuleSong::mixRate() const { return impl_->mixRate; }

} // namespace platform
