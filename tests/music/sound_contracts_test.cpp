// The MP3 stream's and the sound service's contracts on this system's port:
// libmpg123 under the stream, SDL's audio output under the service; the
// inputs encoded here. And what only this stream is held to.

#include <gtest/gtest.h>

#include "mp3_builder.h"
#include "mp3_stream_contract.h"
#include "platform/mp3_stream.h"
#include "sound_service_contract.h"
#include "tests/support/stream_reading.h"
#include "tests/support/test_support.h"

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

namespace {

// A fuzzed file whose tag trims away every sample: each pass from the start
// gives nothing, and this decoder ends the stream (whether it opens at all).
TEST(Mp3Stream, ATagThatTrimsEverythingEndsTheStream)
{
    const auto bytes = test_support::readFileBytes(std::string(MP3_CORPUS_DIR) + "/damaged_tag_endless_loop.mp3");
    ASSERT_FALSE(bytes.empty());
    for (int rate : {44100, 48000}) {
        int error = 0;
        auto stream = platform::Mp3Stream::open(test_support::shareBytes(bytes), bytes.size(), rate, true, error);
        if (!stream)
            continue;
        test_support::readStreamFrames(*stream, 50 * 4096, 4096);
        EXPECT_TRUE(stream->ended()) << rate << " Hz";
    }
}

} // namespace
