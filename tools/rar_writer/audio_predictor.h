#pragma once
// The audio mode's predictor seen from the packing side: the reader's model
// (archive/audio_channel.h) for the four channels and their shared delta.

#include "archive/audio_channel.h"

class AudioPredictor {
public:
    void reset() { *this = AudioPredictor(); }

    // Returns the delta symbol (0..255) that makes the unpacker write `value`
    // on `channel`, and advances that channel as the unpacker does.
    uint8_t encode(int channel, uint8_t value) { return encodeAudioByte(channels_[channel], channelDelta_, value); }

private:
    AudioChannel channels_[4];
    int32_t channelDelta_ = 0;
};
