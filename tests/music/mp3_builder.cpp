/*
 * Makes test audio: encode turns interleaved 16-bit PCM into a constant-bit-rate MP3 in memory
 * with libmp3lame, then writes the encoder's tag frame over the first frame so a decoder can trim
 * the encoder delay and padding. twoTones and monoTone make the signals fed to it. The functions
 * share no state, and each encode call creates its own encoder handle.
 */
#include "mp3_builder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace testmp3 {

std::vector<uint8_t> encode(const std::vector<int16_t>& pcm, int channels, int rate, int kbps)
{
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, channels);
    lame_set_in_samplerate(lame, rate);
    // Input and output rates are equal, so lame does not resample and the decoded length matches
    // the input.
    lame_set_out_samplerate(lame, rate);
    lame_set_mode(lame, channels == 2 ? STEREO : MONO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1); // the first frame holds the LAME tag
    // With no automatic ID3 tag the output starts with MPEG frames, which the tag copy at the end
    // depends on.
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0)
        throw std::runtime_error("lame_init_params");

    // Frames are samples per channel: 88200 interleaved samples at 2 channels give 44100 frames.
    const int frames = static_cast<int>(pcm.size() / static_cast<size_t>(channels));
    // The worst case for the encode call is 1.25 bytes per frame plus 7200, with extra room left
    // for the flush; for 44100 frames that is 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<uint8_t> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    int written;
    if (channels == 2) {
        // The interleaved call takes a non-const pointer, hence the cast.
        written = lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm.data()), frames, out.data(),
                                                 static_cast<int>(out.size()));
    } else {
        // For mono the one buffer is passed as both left and right.
        written = lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), static_cast<int>(out.size()));
    }
    if (written < 0)
        throw std::runtime_error("lame_encode_buffer");
    // The flush appends its frames after the bytes already written, into what is left of the
    // buffer.
    const int flushed = lame_encode_flush(lame, out.data() + written, static_cast<int>(out.size()) - written);
    if (flushed < 0)
        throw std::runtime_error("lame_encode_flush");
    out.resize(static_cast<size_t>(written + flushed));
    // Without this the first frame stays an empty placeholder and every loop gets a gap.
    std::vector<uint8_t> tag(4096);
    const size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
    if (tagSize == 0 || tagSize > out.size()) // a frame too small for the tag (a low bit rate)
        throw std::runtime_error("lame_get_lametag_frame: no tag");
    // Overwrites the placeholder frame at the start of the output with the finished tag.
    std::copy_n(tag.begin(), tagSize, out.begin());
    lame_close(lame);
    return out;
}

// Cosines start at their peak, so sample 0 is 10000 on both channels, which the loop tests rely on
// to see any delay.
std::vector<int16_t> twoTones(size_t frames, int rate)
{
    std::vector<int16_t> pcm(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        pcm[2 * i] = static_cast<int16_t>(std::lround(10000 * std::cos(2 * std::numbers::pi * 440 * t)));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lround(10000 * std::cos(2 * std::numbers::pi * 660 * t)));
    }
    return pcm;
}

std::vector<int16_t> monoTone(size_t frames, int rate)
{
    std::vector<int16_t> pcm(frames);
    for (size_t i = 0; i < frames; ++i)
        pcm[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * 3.14159265358979 * 440 * i / rate)));
    return pcm;
}

} // namespace testmp3
