/*
 * Turns one delta symbol of an audio channel back into a byte. The channel's history shifts and a
 * weighted prediction is formed, and the delta is subtracted from it. Eleven error sums then
 * record how each one-step weight change would have predicted this delta, and every 32nd byte of
 * the channel the best change is applied. channelDelta is shared by all channels and is left
 * holding this byte's delta.
 */
#include "archive/audio_channel.h"

#include <cstdlib>

uint8_t decodeAudioByte(AudioChannel& v, int32_t& channelDelta, uint32_t delta)
{
    ++v.byteCount;
    v.D4 = v.D3;
    v.D3 = v.D2;
    v.D2 = v.lastDelta - v.D1;
    v.D1 = v.lastDelta;

    // The right shift is arithmetic: a negative sum predicts downwards.
    int32_t prediction =
        ((8 * v.lastByte + v.K1 * v.D1 + v.K2 * v.D2 + v.K3 * v.D3 + v.K4 * v.D4 + v.K5 * channelDelta) >> 3) & 0xFF;
    int32_t value = prediction - int32_t(delta);

    // The delta as a signed byte on the prediction's scale of eight: symbol 250 gives -6, so i is
    // -48.
    int32_t i = int32_t(int8_t(uint8_t(delta))) * 8;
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

    if ((v.byteCount & 0x1F) == 0) {
        // The lowest sum wins; on a tie the lower index, so equal sums change nothing.
        uint32_t best = 0;
        for (uint32_t k = 1; k < 11; ++k)
            if (v.errorSums[k] < v.errorSums[best])
                best = k;
        for (uint32_t& sum : v.errorSums)
            sum = 0;
        int32_t* weights[5] = {&v.K1, &v.K2, &v.K3, &v.K4, &v.K5};
        if (best > 0) {
            // Sums 1 and 2 pick K1, 3 and 4 pick K2, and so on up to 9 and 10 for K5; an odd index
            // lowers the weight and an even one raises it.
            int32_t& k = *weights[(best - 1) / 2];
            if (best & 1) {
                if (k >= -16)
                    --k;
            } else if (k < 16) {
                ++k;
            }
        }
    }
    return uint8_t(value & 0xFF);
}
