#pragma once
// What the JPEG decoder does on every system, whichever library is under it:
// one suite, which each system's test binary instantiates with the folder of
// pictures that jpeg_reference made (the show's own JPEGs and a few in other
// layouts: greyscale, progressive, restart intervals, an odd size).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/jpeg.h"

namespace jpegcontract {

struct Port {
    std::string (*pictureFolder)();
};

// Test names say the port by the instantiation's name; the value has nothing more to print.
inline void PrintTo(const Port&, std::ostream* os) { *os << "this system's port"; }

// Info, then a decode into a buffer of exactly the size the info asks for.
bool decodeAll(const std::vector<uint8_t>& bytes, platform::JpegInfo& info, std::vector<uint8_t>& pixels);

class JpegDecoderContract : public ::testing::TestWithParam<Port> {
protected:
    std::vector<uint8_t> picture(const char* name) const;
};

} // namespace jpegcontract
