// The JPEG decoder on any system: grey told from colour, cut-short and
// damaged files refused, scrambled scan data survived, other formats and
// wrongly sized buffers refused, padding after the end ignored.

#include "jpeg_decoder_contract.h"

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/jpeg.h"

namespace jpegcontract {

using Bytes = std::vector<uint8_t>;

// Builds the path from the folder the suite's parameter supplies. A failed read records a test
// failure with the path and the reason, but still returns whatever was read, so the calling test
// carries on and fails on its own checks.
Bytes JpegDecoderContract::picture(const char* name) const
{
    const std::string path = GetParam().pictureFolder() + "/" + name;
    Bytes bytes;
    std::string reason;
    EXPECT_TRUE(platform::readWholeFile(path.c_str(), bytes, reason)) << path << ": " << reason;
    return bytes;
}

// The header is read first, and the buffer is only then sized to width × height × channels and
// zero-filled. decodeJpeg therefore always gets a buffer that matches the info it is given. A
// header that does not read returns false before anything is allocated. Example: a 37 × 23 colour
// picture gets 37 × 23 × 3 = 2553 bytes.
bool decodeAll(const Bytes& bytes, platform::JpegInfo& info, Bytes& pixels)
{
    if (!platform::readJpegInfo(bytes.data(), bytes.size(), info))
        return false;
    pixels.assign(size_t(info.width) * info.height * info.channels, 0);
    return platform::decodeJpeg(bytes.data(), bytes.size(), info, pixels.data());
}

namespace {

TEST_P(JpegDecoderContract, TellsGreyFromColourByItsChannels)
{
    platform::JpegInfo info;
    const Bytes grey = picture("grey.jpg");
    ASSERT_TRUE(platform::readJpegInfo(grey.data(), grey.size(), info));
    EXPECT_EQ(info.channels, 1);
    const Bytes colour = picture("odd_size.jpg");
    ASSERT_TRUE(platform::readJpegInfo(colour.data(), colour.size(), info));
    EXPECT_EQ(info.width, 37);
    EXPECT_EQ(info.height, 23);
    EXPECT_EQ(info.channels, 3);
}

// Cut-short files: the header may still read, but no decode may pass for whole.
TEST_P(JpegDecoderContract, CutShortFilesDoNotDecode)
{
    // Each picture is cut at eight lengths, from one byte short of whole down to a single byte.
    for (const char* name : {"loader.jpg", "progressive.jpg", "restarts.jpg", "grey.jpg"}) {
        const Bytes whole = picture(name);
        // Above 400 bytes, a quarter of the file is still longer than the fixed 100-byte cut, so
        // every length in the list lies inside the file.
        ASSERT_GT(whole.size(), 400u) << name;
        for (const size_t keep : {whole.size() - 1, whole.size() - 2, whole.size() * 3 / 4, whole.size() / 2,
                                  whole.size() / 4, size_t{100}, size_t{3}, size_t{1}}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep) + " bytes");
            const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
            platform::JpegInfo info;
            Bytes pixels;
            // Reading the info from the cut bytes and then decoding them must fail somewhere along
            // the way.
            EXPECT_FALSE(decodeAll(cut, info, pixels));
            // Given the whole file's info, as a caller that read it before would.
            ASSERT_TRUE(platform::readJpegInfo(whole.data(), whole.size(), info));
            pixels.assign(size_t(info.width) * info.height * info.channels, 0);
            // The buffer matches the whole picture's info, so this refusal can only come from the
            // missing bytes, not from a size check.
            EXPECT_FALSE(platform::decodeJpeg(cut.data(), cut.size(), info, pixels.data()));
        }
    }
}

// Returns the offset of the first 0xFF followed by the code. When there is none, it records a
// failure and returns 0, so the damage cases then write near the start of the file instead of past
// its end.
size_t findMarker(const Bytes& bytes, uint8_t code)
{
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code)
            return i;
    ADD_FAILURE() << "no marker " << int(code);
    return 0;
}

TEST_P(JpegDecoderContract, DamagedFilesDoNotDecode)
{
    const Bytes baseline = picture("loader.jpg");
    const Bytes restarts = picture("restarts.jpg");
    struct Case {
        const char* what;
        const Bytes& from;
        void (*damage)(Bytes&);
    };
    // Each case is a separate copy of one of the two pictures with a single change, so only one
    // fault is seen at a time.
    const Case cases[] = {
        {"start-of-image marker gone", baseline, [](Bytes& b) { b[1] = 0x00; }},
        {"frame height zero", baseline,
         [](Bytes& b) {
             // After 0xFF 0xC0 come a two-byte length and a one-byte precision, so offsets 5 and 6
             // hold the big-endian height.
             const size_t sof = findMarker(b, 0xC0);
             b[sof + 5] = b[sof + 6] = 0;
         }},
        {"segment length past the end", baseline,
         [](Bytes& b) {
             // Offsets 2 and 3 after a marker hold the segment's big-endian length, which includes
             // the two length bytes; 0xFFFF claims 65535 bytes.
             const size_t dqt = findMarker(b, 0xDB);
             b[dqt + 2] = b[dqt + 3] = 0xFF;
         }},
        {"segment length below two", baseline,
         [](Bytes& b) {
             const size_t dqt = findMarker(b, 0xDB);
             // A length of 1 is less than the two bytes the length field itself takes.
             b[dqt + 2] = 0;
             b[dqt + 3] = 1;
         }},
        {"scan before the frame header", baseline, [](Bytes& b) { b[findMarker(b, 0xC0) + 1] = 0xEE; }},
        {"end-of-image marker overwritten", baseline, [](Bytes& b) { b[b.size() - 1] = 0x00; }},
        {"restart marker out of order", restarts, [](Bytes& b) { b[findMarker(b, 0xD1) + 1] = 0xD3; }},
        {"bytes between segments", baseline,
         [](Bytes& b) { b.insert(b.begin() + std::ptrdiff_t(findMarker(b, 0xDB)), {0x12, 0x34}); }},
        {"scan data replaced by the end marker", baseline,
         [](Bytes& b) {
             const size_t sos = findMarker(b, 0xDA);
             // The scan header's length counts from its own length field, so the marker offset + 2
             // + length is the first byte of entropy-coded data. Example: a length of 12 puts the
             // data at the marker + 14.
             const size_t data = sos + 2 + ((size_t(b[sos + 2]) << 8) | b[sos + 3]);
             b.resize(data);
             b.insert(b.end(), {0xFF, 0xD9});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy keeps the source picture intact for the next case that starts from it.
        Bytes bytes = c.from;
        c.damage(bytes);
        platform::JpegInfo info;
        Bytes pixels;
        EXPECT_FALSE(decodeAll(bytes, info, pixels));
    }
}

// Damage inside the entropy-coded data is not always visible to a decoder;
// whatever the answer, it comes back without a crash or a read outside the buffer.
TEST_P(JpegDecoderContract, ScrambledScanDataComesBackWithoutCrashing)
{
    const Bytes whole = picture("spiral_back.jpg");
    // Changes start 20 bytes past the start-of-scan marker, so the marker and a scan header of up
    // to 18 bytes stay untouched.
    const size_t data = findMarker(whole, 0xDA) + 20;
    // A fixed seed and a linear congruential step make the same 50 changes in each of the 20
    // rounds on every run.
    uint32_t state = 12345;
    for (int round = 0; round < 20; ++round) {
        Bytes bytes = whole;
        for (int i = 0; i < 50; ++i) {
            state = state * 1103515245u + 12345u;
            // The offset is taken modulo size − data − 2, so it lands between the start point and
            // two bytes before the end, leaving the last two bytes alone. The byte written is the
            // state's top 8 bits.
            bytes[data + (state >> 8) % (bytes.size() - data - 2)] = uint8_t(state >> 24);
        }
        platform::JpegInfo info;
        Bytes pixels;
        // The result is ignored: only a crash, or a sanitizer report of a read outside the buffer,
        // fails this test.
        decodeAll(bytes, info, pixels);
    }
}

TEST_P(JpegDecoderContract, RefusesWhatIsNotAJpeg)
{
    // Built in a lambda so the constant can be padded with zeros to 58 bytes and patched before it
    // is used.
    const Bytes bmp = [] {
        // A whole 1 x 1 24-bit BMP: WIC decodes it, but not as a JPEG.
        Bytes b = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
        b.resize(58, 0);
        b[34] = 4;
        return b;
    }();
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const Bytes text = {'h', 'e', 'l', 'l', 'o', '\n'};
    // A valid start-of-image marker with nothing after it, so there is no frame header to read.
    const Bytes soiOnly = {0xFF, 0xD8};
    for (const Bytes* bytes : {&bmp, &png, &text, &soiOnly}) {
        // Starting from 7s shows that a refused read resets the info to zeros rather than leaving
        // old values behind.
        platform::JpegInfo info{7, 7, 7};
        EXPECT_FALSE(platform::readJpegInfo(bytes->data(), bytes->size(), info));
        EXPECT_EQ(info.width, 0);
        EXPECT_EQ(info.channels, 0);
    }
    platform::JpegInfo info;
    // An empty, null input is refused by both calls without being read.
    EXPECT_FALSE(platform::readJpegInfo(nullptr, 0, info));
    uint8_t pixel[3];
    EXPECT_FALSE(platform::decodeJpeg(nullptr, 0, platform::JpegInfo{1, 1, 3}, pixel));
}

TEST_P(JpegDecoderContract, RefusesADecodeIntoABufferSizedForAnotherImage)
{
    const Bytes bytes = picture("odd_size.jpg");
    // 37 × 23 × 4 = 3404 bytes is at least what any wrong info asks for (the next largest, 37 × 24
    // × 3, is 2664). A refusal must therefore come from comparing the info with the file, not from
    // a short buffer.
    Bytes pixels(37 * 23 * 4);
    // Each info differs from the file's 37 × 23 × 3 in one field: the width, the height, a channel
    // count of 1, 4 or 2, or a negative width.
    for (const platform::JpegInfo wrong : {platform::JpegInfo{36, 23, 3}, platform::JpegInfo{37, 24, 3},
                                            platform::JpegInfo{37, 23, 1}, platform::JpegInfo{37, 23, 4},
                                            platform::JpegInfo{37, 23, 2}, platform::JpegInfo{-37, 23, 3}})
        EXPECT_FALSE(platform::decodeJpeg(bytes.data(), bytes.size(), wrong, pixels.data()))
            << wrong.width << " x " << wrong.height << " x " << wrong.channels;
}

// Bytes after the end-of-image marker are common (padding) and ignored.
TEST_P(JpegDecoderContract, IgnoresBytesAfterTheEndOfImage)
{
    Bytes bytes = picture("odd_size.jpg");
    // 300 zero bytes follow the end-of-image marker, and the whole decode must still succeed.
    bytes.insert(bytes.end(), 300, 0x00);
    platform::JpegInfo info;
    Bytes pixels;
    EXPECT_TRUE(decodeAll(bytes, info, pixels));
}

} // namespace

} // namespace jpegcontract
