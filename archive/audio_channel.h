#pragma once
// Audio (multimedia) mode of the unpacker: each output byte is predicted from
// its channel's earlier bytes with five adaptive weights, and only the
// difference to the prediction (the delta) is Huffman-coded. Channels are
// interleaved byte by byte.
//
// One model serves both directions: the unpacker turns a delta into a byte
// (decodeAudioByte), the packer a byte into the delta that gives it back
// (encodeAudioByte); both advance the channel the same way.

#include <cstdint>
#include <cstdlib>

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

// Shifts the channel's history for the next byte and returns the prediction,
// 0..255. channelDelta is shared by all channels: the last delta of whichever
// channel coded last.
inline int32_t predictAudioByte(AudioChannel& v, int32_t channelDelta)
{
    ++v.byteCount;
    v.D4 = v.D3;
    v.D3 = v.D2;
    v.D2 = v.lastDelta - v.D1;
    v.D1 = v.lastDelta;
    // The right shift is arithmetic: a negative sum predicts downwards.
    return ((8 * v.lastByte + v.K1 * v.D1 + v.K2 * v.D2 + v.K3 * v.D3 + v.K4 * v.D4 + v.K5 * channelDelta) >> 3) &
           0xFF;
}

// Folds the byte just coded (value = prediction - delta, not masked) into the
// error sums, and every 32nd byte of the channel moves one weight by one step
// towards the smallest error.
inline void learnAudioByte(AudioChannel& v, int32_t& channelDelta, uint32_t delta, int32_t value)
{
    const int32_t i = int32_t(int8_t(uint8_t(delta))) * 8;
    v.errorSums[0] += uint32_t(std::abs(i));
    v.errorSums[1] += uint32_t(std::abs(i - v.D1));
    v.errorSums[2] += uint32_t(std::abs(i + v.D1));
    v.errorSums[3] += uint32_t(std::abs(i - v.D2));
    v.errorSums[4] += uint32_t(std::abs(i + v.D2));
    v.errorSums[5] += uint32_t(std::abs(i - v.D3));
    v.errorSums[6] += uint32_t(std::abs(i + v.D3));
    v.errorSums[7] += uint32_t(std::abs(i - v.D4));
    v.errorSums[8] += uint32_t(std::abs(i + v.D4));
    v.errorSums[9] += uint32_t(std::abs(i - channelDelta));
    v.errorSums[10] += uint32_t(std::abs(i + channelDelta));

    v.lastDelta = channelDelta = int32_t(int8_t(uint8_t(value - v.lastByte)));
    v.lastByte = value;

    if ((v.byteCount & 0x1F) != 0)
        return;
    // The lowest sum wins; on a tie the lower index, so equal sums change nothing.
    uint32_t best = 0;
    for (uint32_t k = 1; k < 11; ++k)
        if (v.errorSums[k] < v.errorSums[best])
            best = k;
    for (uint32_t& sum : v.errorSums)
        sum = 0;
    if (best == 0)
        return;
    int32_t* weights[5] = {&v.K1, &v.K2, &v.K3, &v.K4, &v.K5};
    int32_t& k = *weights[(best - 1) / 2];
    if (best & 1) {
        if (k >= -16)
            --k;
    } else if (k < 16) {
        ++k;
    }
}

// Decodes one byte of channel v from the delta symbol (0..255).
inline uint8_t decodeAudioByte(AudioChannel& v, int32_t& channelDelta, uint32_t delta)
{
    const int32_t value = predictAudioByte(v, channelDelta) - int32_t(delta);
    learnAudioByte(v, channelDelta, delta, value);
    return uint8_t(value & 0xFF);
}

// The delta symbol that makes decodeAudioByte give byte on channel v.
inline uint8_t encodeAudioByte(AudioChannel& v, int32_t& channelDelta, uint8_t byte)
{
    const int32_t prediction = predictAudioByte(v, channelDelta);
    const uint8_t delta = uint8_t(prediction - byte);
    learnAudioByte(v, channelDelta, delta, prediction - delta);
    return delta;
}
