// JPEG decoding through the Windows Imaging Component.
//
// WIC's JPEG decoder is lenient where ours must not be: a file cut short
// decodes "successfully", the missing rows filled in grey. Before asking WIC
// for pixels we therefore walk the file's marker structure ourselves and
// require it to be whole: every segment inside the buffer, a frame header
// before the first scan, coded data in every scan, restart markers in
// sequence, and the end-of-image marker after the last scan. Only then is
// WIC's answer taken.

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <climits>
#include <cstring>

#include "formats/jpeg_structure.h"
#include "platform/jpeg.h"

namespace platform {

namespace {

// Owns one COM interface pointer.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef()
    {
        if (ptr_)
            ptr_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T** out() { return &ptr_; }

private:
    T* ptr_ = nullptr;
};

// COM on the calling thread for the length of one call. A thread that already
// runs COM in the other apartment model (RPC_E_CHANGED_MODE) can still use the
// factory, which is free-threaded; only our own successful start is undone.
class ComScope {
public:
    ComScope()
    {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        started_ = SUCCEEDED(hr);
        usable_ = started_ || hr == RPC_E_CHANGED_MODE;
    }
    ~ComScope()
    {
        if (started_)
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool usable() const { return usable_; }

private:
    bool started_ = false;
    bool usable_ = false;
};

int channelsOf(const WICPixelFormatGUID& format)
{
    if (format == GUID_WICPixelFormat8bppGray)
        return 1;
    if (format == GUID_WICPixelFormat24bppBGR || format == GUID_WICPixelFormat24bppRGB)
        return 3;
    if (format == GUID_WICPixelFormat32bppCMYK)
        return 4;
    return 0;
}

// The format our pixels come out in for a channel count: grey, red-green-blue
// (WIC's JPEG decoder hands out blue first), CMYK as stored.
const WICPixelFormatGUID* outputFormatFor(int channels)
{
    switch (channels) {
    case 1:
        return &GUID_WICPixelFormat8bppGray;
    case 3:
        return &GUID_WICPixelFormat24bppRGB;
    case 4:
        return &GUID_WICPixelFormat32bppCMYK;
    default:
        return nullptr;
    }
}

// Frame 0 of a JPEG decoder over the bytes; the bytes must outlive it.
class JpegFrame {
public:
    JpegFrame(const uint8_t* data, size_t size)
    {
        // IWICStream takes a DWORD size.
        if (!com_.usable() || !data || size == 0 || size > 0xFFFFFFFFu)
            return;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory_.out()))))
            return;
        if (FAILED(factory_->CreateStream(stream_.out())) ||
            FAILED(stream_->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
            return;
        // The JPEG decoder by name, so no other image format is taken for one.
        if (FAILED(factory_->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder_.out())) ||
            FAILED(decoder_->Initialize(stream_.get(), WICDecodeMetadataCacheOnDemand)))
            return;
        UINT frames = 0;
        if (FAILED(decoder_->GetFrameCount(&frames)) || frames < 1 || FAILED(decoder_->GetFrame(0, frame_.out())))
            return;
        UINT width = 0, height = 0;
        WICPixelFormatGUID format{};
        if (FAILED(frame_->GetSize(&width, &height)) || FAILED(frame_->GetPixelFormat(&format)))
            return;
        const int channels = channelsOf(format);
        if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX || channels == 0)
            return;
        info_.width = static_cast<int>(width);
        info_.height = static_cast<int>(height);
        info_.channels = channels;
        format_ = format;
        ok_ = true;
    }

    bool ok() const { return ok_; }
    const JpegInfo& info() const { return info_; }

    // Copies the whole frame in the output format for its channel count.
    bool copyPixels(uint8_t* pixels, UINT stride, UINT bytes)
    {
        const WICPixelFormatGUID* target = outputFormatFor(info_.channels);
        if (!ok_ || !target)
            return false;
        const WICRect all{0, 0, info_.width, info_.height};
        if (format_ == *target)
            return SUCCEEDED(frame_->CopyPixels(&all, stride, bytes, pixels));
        ComRef<IWICFormatConverter> converter;
        BOOL canConvert = FALSE;
        if (FAILED(factory_->CreateFormatConverter(converter.out())) ||
            FAILED(converter->CanConvert(format_, *target, &canConvert)) || !canConvert ||
            FAILED(converter->Initialize(frame_.get(), *target, WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeCustom)))
            return false;
        return SUCCEEDED(converter->CopyPixels(&all, stride, bytes, pixels));
    }

private:
    // Declared first: COM outlives every interface below.
    ComScope com_;
    ComRef<IWICImagingFactory> factory_;
    ComRef<IWICStream> stream_;
    ComRef<IWICBitmapDecoder> decoder_;
    ComRef<IWICBitmapFrameDecode> frame_;
    WICPixelFormatGUID format_{};
    JpegInfo info_;
    bool ok_ = false;
};

} // namespace

bool readJpegInfo(const uint8_t* data, size_t size, JpegInfo& info)
{
    info = JpegInfo{};
    JpegFrame frame(data, size);
    if (!frame.ok())
        return false;
    info = frame.info();
    return true;
}

bool decodeJpeg(const uint8_t* data, size_t size, const JpegInfo& info, uint8_t* pixels)
{
    if (!data || !pixels || size == 0 || !outputFormatFor(info.channels) || info.width <= 0 || info.height <= 0)
        return false;
    // CopyPixels measures the buffer in a UINT.
    const uint64_t stride = uint64_t(info.width) * unsigned(info.channels);
    const uint64_t bytes = stride * unsigned(info.height);
    if (bytes > UINT_MAX)
        return false;
    if (!formats::jpegStructureIsWhole(data, size))
        return false;
    JpegFrame frame(data, size);
    // The image must still be what the caller sized the buffer for.
    if (!frame.ok() || frame.info().width != info.width || frame.info().height != info.height ||
        frame.info().channels != info.channels)
        return false;
    return frame.copyPixels(pixels, static_cast<UINT>(stride), static_cast<UINT>(bytes));
}

} // namespace platform
