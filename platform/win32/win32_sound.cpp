// The sound service on waveOut: a few device buffers in rotation, filled from
// the mixer on a thread of ours. The device signals an event as it finishes a
// buffer (no callback: waveOut functions must not be called from the device's
// own callback); the thread mixes into every free buffer and writes it back.
// With no device the thread mixes on the clock and drops the samples, so
// streams advance and songs report their Z commands as they would aloud.

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/core/mixer.h"
#include "platform/port.h"

namespace platform::win32 {

namespace {

constexpr int kBuffers = 4;                // in rotation: one playing, the rest queued or being mixed
constexpr size_t kBufferFrames = 1024;     // per buffer: 23 ms at 44100 Hz, so about 93 ms queued
constexpr DWORD kWaitMs = 100;             // the thread looks at its stop flag at least this often

class WaveOutOutput final : public SoundOutput {
public:
    bool open(int mixRate, Mixer& mixer) override;
    void start() override;
    void close() override;

private:
    void feed();    // the thread, with a device
    void silence(); // the thread, without one

    Mixer* mixer_ = nullptr;
    int mixRate_ = 0;
    HWAVEOUT device_ = nullptr;
    HANDLE bufferDone_ = nullptr; // signalled by the device as each buffer finishes
    WAVEHDR headers_[kBuffers]{};
    std::vector<int16_t> samples_; // kBuffers buffers of kBufferFrames stereo frames
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool open_ = false;
};

bool WaveOutOutput::open(int mixRate, Mixer& mixer)
{
    close();
    mixer_ = &mixer;
    mixRate_ = mixRate;
    samples_.assign(2 * kBufferFrames * kBuffers, 0);
    open_ = true;

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = static_cast<DWORD>(mixRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    bufferDone_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    MMRESULT result = MMSYSERR_NOMEM;
    if (bufferDone_)
        result = waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(bufferDone_), 0,
                             CALLBACK_EVENT);
    if (result != MMSYSERR_NOERROR) {
        // A machine without a sound card: the show goes on without sound.
        device_ = nullptr;
        char reason[MAXERRORLENGTH] = "";
        if (waveOutGetErrorTextA(result, reason, sizeof reason) != MMSYSERR_NOERROR)
            std::snprintf(reason, sizeof reason, "error %u", static_cast<unsigned>(result));
        std::fprintf(stderr, "sound: no sound device (%s); playing silently\n", reason);
        return true;
    }
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& header = headers_[i];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(samples_.data() + 2 * kBufferFrames * i);
        header.dwBufferLength = static_cast<DWORD>(kBufferFrames * 4);
        if (waveOutPrepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR) {
            std::fprintf(stderr, "sound: the sound device refused its buffers; playing silently\n");
            for (int j = 0; j < i; ++j)
                waveOutUnprepareHeader(device_, &headers_[j], sizeof headers_[j]);
            waveOutClose(device_);
            device_ = nullptr;
            return true;
        }
    }
    return true;
}

void WaveOutOutput::start()
{
    if (!open_ || thread_.joinable())
        return;
    stop_ = false;
    thread_ = std::thread([this] { device_ ? feed() : silence(); });
}

void WaveOutOutput::feed()
{
    while (!stop_) {
        // A buffer is free once the device is done with it (or before its first write).
        for (WAVEHDR& header : headers_) {
            if (stop_ || (header.dwFlags & WHDR_INQUEUE))
                continue;
            mixer_->mix(reinterpret_cast<int16_t*>(header.lpData), kBufferFrames);
            header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
            waveOutWrite(device_, &header, sizeof header);
        }
        WaitForSingleObject(bufferDone_, kWaitMs);
    }
}

void WaveOutOutput::silence()
{
    using Clock = std::chrono::steady_clock;
    const auto bufferTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(kBufferFrames) / mixRate_));
    auto due = Clock::now();
    while (!stop_) {
        mixer_->mix(samples_.data(), kBufferFrames);
        due += bufferTime;
        const auto now = Clock::now();
        if (due < now - 4 * bufferTime)
            due = now; // fell far behind (a stalled machine): carry on from now, not in a rush
        while (!stop_ && Clock::now() < due)
            std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(kWaitMs)));
    }
}

void WaveOutOutput::close()
{
    stop_ = true;
    if (bufferDone_)
        SetEvent(bufferDone_);
    if (thread_.joinable())
        thread_.join();
    if (device_) {
        waveOutReset(device_); // hands every queued buffer back
        for (WAVEHDR& header : headers_)
            waveOutUnprepareHeader(device_, &header, sizeof header);
        waveOutClose(device_);
        device_ = nullptr;
    }
    if (bufferDone_) {
        CloseHandle(bufferDone_);
        bufferDone_ = nullptr;
    }
    open_ = false;
}

} // namespace

} // namespace platform::win32

namespace platform::port {

Sound& systemSound()
{
    // Made once and never destroyed: platform::shutdown closes the sound, also
    // when it runs from atexit, after the program's static objects are gone.
    static auto* output = new win32::WaveOutOutput;
    static auto* sound = new Mixer(*output);
    return *sound;
}

} // namespace platform::port
