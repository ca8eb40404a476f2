// The MP3 stream's and the sound service's contracts on this system's port:
// libmpg123 under the stream, SDL's audio output under the service; the
// inputs encoded here.

#include <gtest/gtest.h>

#include "mp3_builder.h"
#include "mp3_stream_contract.h"
#include "sound_service_contract.h"

namespace {

mp3contract::Inputs encodedHere()
{
    mp3contract::Inputs inputs;
    inputs.tones = testmp3::twoTones(44100, 44100);
    inputs.tonesMp3 = testmp3::encode(inputs.tones, 2, 44100);
    inputs.mono22050Mp3 = testmp3::encode(testmp3::monoTone(22050, 22050), 1, 22050, 64);
    inputs.corpusDir = MP3_CORPUS_DIR;
    return inputs;
}

} // namespace

using mp3contract::Mp3StreamContract;
INSTANTIATE_TEST_SUITE_P(Mpg123, Mp3StreamContract, ::testing::Values(mp3contract::Port{encodedHere}));

using soundcontract::SoundServiceContract;
INSTANTIATE_TEST_SUITE_P(Sdl, SoundServiceContract, ::testing::Values(soundcontract::Port{platform::sound, encodedHere}));
