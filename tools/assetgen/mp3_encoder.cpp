/*
 * Encodes a stereo rendering to MP3 with LAME in four steps: set the parameters, feed both
 * channels in 8192-sample float blocks, flush the last frames, then write the LAME tag over the
 * frame the encoder reserved at the start. Any failure returns an empty vector.
 */
#include "tools/assetgen/music_files.h"

#include <algorithm>
#include <cstring>
#include <lame/lame.h>

namespace assetgen {

std::vector<uint8_t> encodeMp3(const Rendering& r)
{
    lame_global_flags* gf = lame_init();
    if (!gf)
        return {};
    lame_set_num_channels(gf, 2);
    lame_set_in_samplerate(gf, kSampleRate);
    lame_set_out_samplerate(gf, kSampleRate);
    lame_set_brate(gf, 192);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 1); // the Info/LAME tag frame: delay and padding for gapless playback
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return {};
    }
    std::vector<uint8_t> out;
    const size_t chunk = 8192;
    // LAME's stated worst case for n samples is 1.25 n + 7200 bytes, so one block's output always
    // fits.
    std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
    bool ok = true;
    for (size_t at = 0; at < r.left.size() && ok; at += chunk) {
        // Blocks step through left, and right is read at the same offsets, so right must be at
        // least as long.
        const int n = int(std::min(chunk, r.left.size() - at));
        int bytes = lame_encode_buffer_ieee_float(gf, r.left.data() + at, r.right.data() + at, n, buffer.data(),
                                                  int(buffer.size()));
        if (bytes < 0)
            ok = false;
        else
            out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    }
    int bytes = ok ? lame_encode_flush(gf, buffer.data(), int(buffer.size())) : -1;
    if (bytes < 0)
        ok = false;
    else
        out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    if (ok) {
        // The encoder left room for the tag as the first frame (no ID3 tag precedes it).
        unsigned char tag[2880];
        size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
        // A zero size means no tag was produced, and a tag larger than the output could not
        // overwrite its first frame.
        if (tagSize == 0 || tagSize > out.size())
            ok = false;
        else
            std::memcpy(out.data(), tag, tagSize);
    }
    lame_close(gf);
    return ok ? out : std::vector<uint8_t>{};
}

} // namespace assetgen
