#pragma once
// Audio (multimedia) mode of the unpacker: each output byte is predicted from
// its channel's earlier bytes with five adaptive weights, and only the
// difference to the prediction (the delta) is Huffman-coded. Channels are
// interleaved byte by byte.

#include <cstdint>

struct AudioChannel {
    // Predictor weights; start at 0 and stay within -17..16.
    int32_t K1 = 0, K2 = 0, K3 = 0, K4 = 0, K5 = 0;
    // D1: previous delta; D2: difference of the last two deltas; D3, D4: earlier D2 values.
    int32_t D1 = 0, D2 = 0, D3 = 0, D4 = 0;
    int32_t lastDelta = 0;       // signed 8-bit difference of the channel's last two output bytes
    uint32_t errorSums[11] = {}; // prediction errors of the eleven candidate weight changes
    uint32_t byteCount = 0;      // bytes decoded on this channel; weights adapt every 32nd
    int32_t lastByte = 0;        // last output value; only its low 8 bits matter
};

// Decodes one byte of channel v from the delta symbol (0..255). channelDelta
// is shared by all channels: the last delta of whichever channel decoded last.
uint8_t decodeAudioByte(AudioChannel& v, int32_t& channelDelta, uint32_t delta);
