#pragma once
// What an MP3 stream gives on every system, whichever decoder is under it:
// one suite, which each system's test binary instantiates with its decoder's
// name and its way of making the inputs (encoded in the test where an encoder
// exists, read from files made beforehand where none does).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace mp3contract {

// The same inputs on every system.
struct Inputs {
    // One second of testmp3::twoTones at 44100 Hz stereo, and that as MP3 at
    // 192 kbit/s with the encoder's tag frame.
    std::vector<int16_t> tones;
    std::vector<uint8_t> tonesMp3;
    // One second of a 440 Hz sine (peak 10000), mono at 22050 Hz, as MP3 at 64 kbit/s.
    std::vector<uint8_t> mono22050Mp3;
    // The fuzzers' MP3 inputs (fuzz/music/corpus/mp3).
    std::string corpusDir;
};

struct Port {
    Inputs (*makeInputs)();
};

// Test names say the port by the instantiation's name; the value has nothing more to print.
inline void PrintTo(const Port&, std::ostream* os) { *os << "this system's port"; }

class Mp3StreamContract : public ::testing::TestWithParam<Port> {
protected:
    // Made once per test binary.
    const Inputs& inputs() const;
};

} // namespace mp3contract
