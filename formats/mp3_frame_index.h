#pragma once
// Finds the MPEG audio Layer III frames of an MP3 file held in memory, and
// reads the encoder's tag frame, for decoders that take one frame at a time
// and know nothing of the file around it.
//
// The layout read here:
//   ID3v2 tag (optional): "ID3", version u8 u8, flags u8, size as four 7-bit
//     bytes (high first), counted after the 10-byte header; a footer of 10
//     more bytes when flag bit 4 is set.
//   Frames: a 4-byte header (big-endian bits: 11 sync, 2 version, 2 layer,
//     1 no-CRC, 4 bitrate index, 2 sample-rate index, 1 padding, 1 private,
//     2 channel mode, 6 others), then the frame's data. Size in bytes:
//     144 * bitrate / rate + padding for MPEG-1, 72 * bitrate / rate + padding
//     for MPEG-2 and 2.5; 1152 samples per frame for MPEG-1, 576 for the others.
//   Tag frame (optional, the first frame): "Xing" or "Info" after the side
//     information (at byte 36 of an MPEG-1 stereo frame, 21 mono; 21 and 13 for
//     MPEG-2/2.5), flags u32 BE, then as the flags say: frame count u32 (bit 0),
//     byte count u32 (bit 1), 100-byte seek table (bit 2), quality u32 (bit 3).
//     Then the encoder's extension: a 9-byte encoder name, and 21 bytes after
//     its start the encoder delay and padding, 12 bits each, in three bytes.
//     The tag frame decodes to silence and is not part of the music.
//
// Everything read is checked against the end of the buffer; the work is in
// proportion to the size.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

struct Mp3FrameHeader {
    int version = 0;        // 1 (MPEG-1), 2 (MPEG-2) or 25 (MPEG-2.5)
    int bitrate = 0;        // bits per second
    int sampleRate = 0;     // samples per second
    int channels = 0;       // 1 or 2
    int samplesPerFrame = 0;
    uint32_t size = 0;      // bytes, header included
};

// Reads the header at `bytes` (at least 4 bytes). False for anything that is
// not a Layer III header this reader plays: free-format and reserved values
// are refused.
bool parseMp3FrameHeader(const uint8_t* bytes, size_t size, Mp3FrameHeader& header);

struct Mp3Frame {
    uint32_t offset; // from the start of the file
    uint32_t size;
};

// A decoder's output lags its input by this many samples (the synthesis
// filter bank's delay), on top of the encoder delay the tag records.
constexpr int kMp3DecoderDelay = 529;

struct Mp3FrameIndex {
    Mp3FrameHeader format;       // the first frame's header (the tag frame's, when there is one);
                                 // every listed frame shares its version, sample rate and channels
    std::vector<Mp3Frame> frames; // the audio frames in order, the tag frame left out
    bool gapless = false;        // the tag frame gave the encoder delay and padding
    int encoderDelay = 0;        // samples the encoder put before the music
    int encoderPadding = 0;      // samples after it, to fill the last frame
    int64_t tagFrames = -1;      // the tag's count of audio frames, -1 when it gives none

    // Samples to drop from the start of the decoded output, and how many to
    // keep after them (-1: all). Without the tag, everything is kept.
    int64_t skipSamples() const;
    int64_t keepSamples() const;
};

// Lists the frames. Frames follow each other while their headers are valid,
// share the first frame's format and fit in the data. Bytes that are not a
// frame are passed over; where the search for a frame starts (the first one,
// and after such bytes) a header only counts when another header of the same
// format follows it, or it ends the data, so stray sync bits in damaged data
// are not taken for frames. A frame cut off by the end of the data is left
// out. False when no audio frame is found.
bool indexMp3Frames(const uint8_t* bytes, size_t size, Mp3FrameIndex& index);

} // namespace formats
