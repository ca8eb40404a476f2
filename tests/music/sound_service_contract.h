#pragma once
// What the sound service does on every system, whichever output and decoder
// are under it: one suite, which each system's test binary instantiates with
// its service and the MP3 stream contract's inputs.

#include <gtest/gtest.h>

#include <ostream>

#include "mp3_stream_contract.h"
#include "platform/sound.h"

namespace soundcontract {

struct Port {
    platform::Sound& (*service)();
    mp3contract::Inputs (*makeInputs)();
};

// Test names say the port by the instantiation's name; the value has nothing more to print.
inline void PrintTo(const Port&, std::ostream* os) { *os << "this system's port"; }

// Each test leaves the service closed.
class SoundServiceContract : public ::testing::TestWithParam<Port> {
protected:
    void TearDown() override { sound().close(); }
    platform::Sound& sound() const { return GetParam().service(); }
    // Made once per test binary.
    const mp3contract::Inputs& inputs() const;
};

} // namespace soundcontract
