// JPEG decoding on libjpeg-turbo's TurboJPEG interface (the 2.x calls; the
// 3.x ones are not available everywhere we build).

#include <turbojpeg.h>

#include <climits>

#include "platform/jpeg.h"

namespace platform {

namespace {

// One decompressor per call: decoding happens only while the show loads, and
// this keeps the service free of state.
class Decompressor {
public:
    Decompressor() : handle_(tjInitDecompress()) {}
    ~Decompressor()
    {
        if (handle_)
            tjDestroy(handle_);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    tjhandle get() const { return handle_; }

private:
    tjhandle handle_;
};

int channelsOf(int colorspace)
{
    switch (colorspace) {
    case TJCS_GRAY:
        return 1;
    case TJCS_RGB:
    case TJCS_YCbCr:
        return 3;
    case TJCS_CMYK:
    case TJCS_YCCK:
        return 4;
    default:
        return 0;
    }
}

int pixelFormatFor(int channels)
{
    switch (channels) {
    case 1:
        return TJPF_GRAY;
    case 3:
        return TJPF_RGB;
    case 4:
        return TJPF_CMYK;
    default:
        return -1;
    }
}

} // namespace

bool readJpegInfo(const uint8_t* data, size_t size, JpegInfo& info)
{
    info = JpegInfo{};
    if (!data || size == 0 || size > ULONG_MAX)
        return false;
    Decompressor decompressor;
    if (!decompressor.get())
        return false;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decompressor.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) != 0)
        return false;
    const int channels = channelsOf(colorspace);
    if (width <= 0 || height <= 0 || channels == 0)
        return false;
    info.width = width;
    info.height = height;
    info.channels = channels;
    return true;
}

bool decodeJpeg(const uint8_t* data, size_t size, const JpegInfo& info, uint8_t* pixels)
{
    const int pixelFormat = pixelFormatFor(info.channels);
    if (!data || !pixels || size == 0 || size > ULONG_MAX || pixelFormat < 0 || info.width <= 0 ||
        info.height <= 0 || info.width > INT_MAX / info.channels)
        return false;
    Decompressor decompressor;
    if (!decompressor.get())
        return false;
    // The header must still say what the caller sized the buffer for.
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decompressor.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) != 0 ||
        width != info.width || height != info.height || channelsOf(colorspace) != info.channels)
        return false;
    // Stop at the first sign of damage: a cut-short file would otherwise be
    // padded out with grey and count as decoded.
    const int pitch = info.width * info.channels;
    return tjDecompress2(decompressor.get(), data, static_cast<unsigned long>(size), pixels, info.width, pitch,
                         info.height, pixelFormat, TJFLAG_STOPONWARNING) == 0;
}

} // namespace platform
