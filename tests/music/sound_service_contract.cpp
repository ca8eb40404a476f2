// The sound service on any system: the code each refusal sets, channels taken
// and given back, a stream that runs to its end, and handles that die with
// close().

#include "sound_service_contract.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "audio_check.h"
#include "tests/support/stream_reading.h"

namespace soundcontract {

// Builds the inputs on the first call and returns that same object ever after, so every test in
// this binary shares one set of encoded data, made by the first test's port; no test may change
// it.
const mp3contract::Inputs& SoundServiceContract::inputs() const
{
    static std::optional<mp3contract::Inputs> made;
    if (!made)
        made = GetParam().makeInputs();
    return *made;
}

namespace {

// The output rate every init in this file asks for.
constexpr int kRate = 44100;

// Passes the vector's own size with its bytes, so the length the service sees always matches what
// was shared.
platform::SoundStream* openStream(platform::Sound& sound, const std::vector<uint8_t>& bytes, platform::StreamLoop loop)
{
    return sound.openStream(test_support::shareBytes(bytes), bytes.size(), loop);
}

// The order is the point: calls before init must fail with kSoundNotInitialised, and init with a
// single channel is what makes channel exhaustion reachable with two streams.
TEST_P(SoundServiceContract, EachRefusalSetsItsCode)
{
    platform::Sound& sound = this->sound();
    const auto& mp3 = inputs().tonesMp3;
    // Bytes of no known format, under a .xm name, so loading them gets as far as the format check.
    const std::vector<uint8_t> text(3000, 't');
    const auto textPath = audiocheck::tempPath("text.xm");
    audiocheck::writeFile(textPath, text);
    const std::string textName = textPath.string(), missingName = audiocheck::tempPath("missing.xm").string();

    EXPECT_GE(sound.version(), 3.33f);
    EXPECT_EQ(sound.error(), platform::kSoundOk);
    EXPECT_FALSE(openStream(sound, mp3, platform::StreamLoop::Normal));
    EXPECT_EQ(sound.error(), platform::kSoundNotInitialised);
    EXPECT_FALSE(sound.loadSong(textName.c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundNotInitialised);
    // A zero rate or zero channel count is refused and leaves the service closed, which is why the
    // init with valid values just below still succeeds.
    EXPECT_FALSE(sound.init(0, 32));
    EXPECT_EQ(sound.error(), platform::kSoundInvalidParameter);
    EXPECT_FALSE(sound.init(kRate, 0));
    EXPECT_EQ(sound.error(), platform::kSoundInvalidParameter);

    ASSERT_TRUE(sound.init(kRate, 1)) << sound.error();
    EXPECT_FALSE(sound.init(kRate, 1));
    EXPECT_EQ(sound.error(), platform::kSoundAlreadyInitialised);
    EXPECT_FALSE(openStream(sound, text, platform::StreamLoop::Normal));
    EXPECT_EQ(sound.error(), platform::kSoundUnknownFormat);
    EXPECT_FALSE(sound.loadSong(missingName.c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundFileNotFound);
    EXPECT_FALSE(sound.loadSong(textName.c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundUnknownFormat);
    EXPECT_FALSE(sound.playSong(nullptr));
    EXPECT_EQ(sound.error(), platform::kSoundInvalidParameter);
    EXPECT_FALSE(sound.setZxxCallback(nullptr, nullptr));
    EXPECT_EQ(sound.error(), platform::kSoundInvalidParameter);

    // Both streams open with the one channel already set up, since opening a stream takes no
    // channel; only playing does.
    platform::SoundStream* first = openStream(sound, mp3, platform::StreamLoop::Normal);
    platform::SoundStream* second = openStream(sound, mp3, platform::StreamLoop::Normal);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(sound.error(), platform::kSoundOk);
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, first), 0);
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, first), -1); // it already plays
    EXPECT_EQ(sound.error(), platform::kSoundPlayFailed);
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, second), -1); // the one channel is taken
    EXPECT_EQ(sound.error(), platform::kSoundNoFreeChannel);
    EXPECT_EQ(sound.playStream(1, second), -1);
    EXPECT_EQ(sound.error(), platform::kSoundInvalidParameter);
    // Naming channel 0 replaces the stream there, so first no longer plays, yet asking for any
    // free channel for it still fails because the only channel is held by second.
    EXPECT_EQ(sound.playStream(0, second), 0); // a named channel: what played there stops
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, first), -1);
    EXPECT_EQ(sound.error(), platform::kSoundNoFreeChannel);
    // Pan values run 0 to 255: 256 and the missing channel 1 are refused, and the last accepted
    // call leaves the error at kSoundOk.
    EXPECT_FALSE(sound.setPan(0, 256));
    EXPECT_EQ(sound.error(), platform::kSoundInvalidParameter);
    EXPECT_FALSE(sound.setPan(1, 128));
    EXPECT_TRUE(sound.setPan(0, platform::kStereoPan));
    EXPECT_TRUE(sound.setPan(0, 255));
    EXPECT_EQ(sound.error(), platform::kSoundOk);
    // Closing drops every handle, so afterwards the old stream is refused as not initialised
    // rather than touched.
    sound.close();
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, first), -1);
    EXPECT_EQ(sound.error(), platform::kSoundNotInitialised);
    // Started again, the service knows none of the old handles.
    ASSERT_TRUE(sound.init(kRate, 32));
    // With 32 channels free after the restart, the refusal can only come from the stale handle,
    // hence invalid parameter and not no free channel.
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, first), -1);
    EXPECT_EQ(sound.error(), platform::kSoundInvalidParameter);
    std::filesystem::remove(textPath);
}

// The output pulls what plays, from a device or the silent output: a stream
// that does not loop runs to its end and gives its channel back.
TEST_P(SoundServiceContract, AStreamThatDoesNotLoopRunsToItsEndAndFreesItsChannel)
{
    platform::Sound& sound = this->sound();
    ASSERT_TRUE(sound.init(kRate, 32)) << sound.error();
    // StreamLoop::Off, so decoding reaches an end and the output can release the channel.
    platform::SoundStream* stream = openStream(sound, inputs().tonesMp3, platform::StreamLoop::Off);
    ASSERT_TRUE(stream);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(sound.playStream(platform::kAnyFreeChannel, stream), 0);
    EXPECT_TRUE(sound.setPan(0, platform::kStereoPan));
    int channel = -1;
    // Polls every 20 ms by trying to play the same stream again: while it plays the call returns
    // -1, and once the output has drained it and freed channel 0 the call returns 0 and the loop
    // stops; after 10 seconds channel stays -1.
    while (channel < 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        channel = sound.playStream(platform::kAnyFreeChannel, stream);
    }
    EXPECT_EQ(channel, 0) << "the output never took the stream to its end";
}

} // namespace

} // namespace soundcontract
