#pragma once
// The audio mode's predictor seen from the packing side. The unpacker predicts
// each byte from its channel's history and subtracts the decoded delta; the
// packer runs the same prediction and picks the delta that gives the wanted
// byte, then updates the state exactly as the unpacker will.

#include <cstdint>
#include <cstdlib>

struct AudioChannelState {
    int32_t k[5] = {};          // adaptive weights K1..K5, within -17..16
    int32_t d[4] = {};          // D1..D4
    int32_t lastDelta = 0;
    uint32_t errorSums[11] = {};
    uint32_t byteCount = 0;
    int32_t lastByte = 0;
};

class AudioPredictor {
public:
    void reset() { *this = AudioPredictor(); }

    // Returns the delta symbol (0..255) that makes the unpacker write `value`
    // on `channel`, and advances that channel as the unpacker does.
    uint8_t encode(int channel, uint8_t value)
    {
        AudioChannelState& v = channels_[channel];
        ++v.byteCount;
        v.d[3] = v.d[2];
        v.d[2] = v.d[1];
        v.d[1] = v.lastDelta - v.d[0];
        v.d[0] = v.lastDelta;
        const int32_t predicted = ((8 * v.lastByte + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] +
                                    v.k[3] * v.d[3] + v.k[4] * channelDelta_) >> 3) & 0xFF;
        const uint8_t delta = static_cast<uint8_t>(predicted - value);
        const int32_t output = predicted - delta; // what the unpacker computes; low byte = value

        const int32_t i = static_cast<int8_t>(delta) * 8;
        const int32_t terms[11] = {0, v.d[0], -v.d[0], v.d[1], -v.d[1], v.d[2], -v.d[2],
                                   v.d[3], -v.d[3], channelDelta_, -channelDelta_};
        for (int n = 0; n < 11; ++n)
            v.errorSums[n] += static_cast<uint32_t>(std::abs(i - terms[n]));

        v.lastDelta = channelDelta_ = static_cast<int8_t>(output - v.lastByte);
        v.lastByte = output;

        if ((v.byteCount & 0x1F) == 0) {
            uint32_t smallest = v.errorSums[0];
            int index = 0;
            for (int n = 1; n < 11; ++n) {
                if (v.errorSums[n] < smallest) {
                    smallest = v.errorSums[n];
                    index = n;
                }
            }
            for (uint32_t& sum : v.errorSums)
                sum = 0;
            if (index > 0) {
                int32_t& weight = v.k[(index - 1) / 2];
                if (index % 2 == 1) { // odd: decrement
                    if (weight >= -16)
                        --weight;
                } else if (weight < 16) {
                    ++weight;
                }
            }
        }
        return delta;
    }

private:
    AudioChannelState channels_[4];
    int32_t channelDelta_ = 0;
};
