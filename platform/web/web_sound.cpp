// The sound output in the browser: the core's mixer under Web Audio. An
// AudioContext at the mixer's rate when the browser grants it (else at its
// own, and we convert), a ScriptProcessorNode that pulls the mixed samples,
// and an AnalyserNode after it, on to the speakers. The page's tests find
// both as Module.showAudio = {context, analyser}.
//
// Threads: there is one. The processor's callback runs on the page's thread
// whenever the show gives the browser its turn (every present), so the show
// never waits for the sound; the buffer below is long enough to cover a slow
// frame. An AudioWorklet would run apart, but needs threads this build has not.
//
// Without Web Audio (node, an old browser, a context the browser refuses) the
// output is silent as on the other systems: a timer mixes on the clock and
// drops the samples, so streams advance and songs reach their Z commands.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/core/mixer.h"
#include "platform/port.h"
#include "platform/web/web_sound_resampler.h"

// --- The page's side -------------------------------------------------------

// Makes the AudioContext, at `rate` if the browser allows it. Returns the
// context's rate, or 0 with the reason in `reason` (`size` bytes).
EM_JS(int, web_sound_open, (int rate, char* reason, int size), {
    var say = function(text) { stringToUTF8(text, reason, size); return 0; };
    var Context = typeof AudioContext !== 'undefined' ? AudioContext
                : typeof webkitAudioContext !== 'undefined' ? webkitAudioContext : null;
    if (!Context)
        return say('no Web Audio');
    var context = null;
    try {
        context = new Context({sampleRate: rate, latencyHint: 'playback'});
    } catch (atRate) {
        try {
            context = new Context();
        } catch (refused) {
            return say(String(refused && refused.message || refused));
        }
    }
    Module['webSound'] = {context: context};
    return context.sampleRate | 0;
});

// Starts pulling: `frames` a callback, each filled by web_sound_pull. A
// context still waiting for the viewer's first gesture starts with it.
EM_JS(void, web_sound_start, (int frames), {
    var sound = Module['webSound'];
    if (!sound || sound.processor)
        return;
    var context = sound.context;
    var processor = context.createScriptProcessor(frames, 0, 2);
    var analyser = context.createAnalyser();
    processor.onaudioprocess = function(event) {
        var out = event.outputBuffer;
        var n = out.length;
        var at = _web_sound_pull(n) >> 2;
        if (!at)
            return; // closed meanwhile: the buffer stays silent
        out.getChannelData(0).set(HEAPF32.subarray(at, at + n));
        out.getChannelData(1).set(HEAPF32.subarray(at + n, at + 2 * n));
    };
    processor.connect(analyser);
    analyser.connect(context.destination);
    sound.processor = processor;
    Module['showAudio'] = {context: context, analyser: analyser};
    var resume = function() {
        if (context.state === 'suspended')
            context.resume().catch(function() {});
    };
    sound.resume = resume;
    resume();
    ['pointerdown', 'keydown'].forEach(function(kind) {
        document.addEventListener(kind, resume, true);
    });
});

// The silent output: mixes what the clock says has played, every 20 ms.
EM_JS(void, web_sound_start_silent, (int rate), {
    var sound = Module['webSound'] || (Module['webSound'] = {});
    if (sound.timer)
        return;
    var last = performance.now();
    var owed = 0;
    sound.timer = setInterval(function() {
        var now = performance.now();
        // A page in the background gets few ticks: at most a second is caught up.
        owed = Math.min(owed + (now - last) * rate / 1000, rate);
        last = now;
        var frames = Math.floor(owed);
        owed -= frames;
        if (frames > 0)
            _web_sound_pull(frames);
    }, 20);
    if (sound.timer.unref)
        sound.timer.unref(); // node: a test's process may end while it runs
});

EM_JS(void, web_sound_close, (), {
    var sound = Module['webSound'];
    if (!sound)
        return;
    if (sound.timer)
        clearInterval(sound.timer);
    if (sound.processor) {
        sound.processor.onaudioprocess = null;
        sound.processor.disconnect();
        ['pointerdown', 'keydown'].forEach(function(kind) {
            document.removeEventListener(kind, sound.resume, true);
        });
    }
    if (sound.context)
        sound.context.close().catch(function() {});
    delete Module['webSound'];
    delete Module['showAudio'];
});

namespace platform::web {

namespace {

// Frames per processor callback: 93 ms at 44100 Hz, more than a slow frame of
// the show, so the page's thread gets back to it in time.
constexpr int kDeviceFrames = 4096;

class WebAudioOutput final : public SoundOutput {
public:
    bool open(int mixRate, Mixer& mixer) override;
    void start() override;
    void close() override;

    // `frames` frames at the device's rate, left channel then right, as floats.
    float* pull(size_t frames);

private:
    Mixer* mixer_ = nullptr;
    int mixRate_ = 0;
    bool open_ = false;
    bool silent_ = false;
    bool running_ = false;
    std::unique_ptr<StereoResampler> converter_; // only when the context's rate is not the mixer's
    std::vector<int16_t> mixed_;
    std::vector<int16_t> block_;
    std::vector<float> planar_;
};

WebAudioOutput* active = nullptr; // the output the page's callbacks pull from

bool WebAudioOutput::open(int mixRate, Mixer& mixer)
{
    close();
    mixer_ = &mixer;
    mixRate_ = mixRate;
    char reason[256] = "";
    const int deviceRate = web_sound_open(mixRate, reason, static_cast<int>(sizeof reason));
    silent_ = deviceRate <= 0;
    if (silent_)
        std::fprintf(stderr, "sound: no sound device (%s); playing silently\n", reason);
    else if (deviceRate != mixRate)
        converter_ = std::make_unique<StereoResampler>(mixRate, deviceRate);
    block_.assign(2 * Mixer::kBlockFrames, 0);
    open_ = true;
    active = this;
    return true;
}

void WebAudioOutput::start()
{
    if (!open_ || running_)
        return;
    running_ = true;
    if (silent_)
        web_sound_start_silent(mixRate_);
    else
        web_sound_start(kDeviceFrames);
}

void WebAudioOutput::close()
{
    if (!open_)
        return;
    web_sound_close();
    open_ = running_ = silent_ = false;
    converter_.reset();
    mixer_ = nullptr;
    active = nullptr;
}

float* WebAudioOutput::pull(size_t frames)
{
    mixed_.resize(2 * frames);
    planar_.resize(2 * frames);
    if (!converter_) {
        mixer_->mix(mixed_.data(), frames);
    } else {
        size_t done = converter_->get(mixed_.data(), frames);
        while (done < frames) {
            mixer_->mix(block_.data(), Mixer::kBlockFrames);
            converter_->put(block_.data(), Mixer::kBlockFrames);
            done += converter_->get(mixed_.data() + 2 * done, frames - done);
        }
    }
    for (size_t i = 0; i < frames; ++i) {
        planar_[i] = static_cast<float>(mixed_[2 * i]) / 32768.0f;
        planar_[frames + i] = static_cast<float>(mixed_[2 * i + 1]) / 32768.0f;
    }
    return planar_.data();
}

} // namespace

} // namespace platform::web

// Called by the page's side above.
extern "C" EMSCRIPTEN_KEEPALIVE float* web_sound_pull(int frames)
{
    using platform::web::active;
    if (!active || frames <= 0)
        return nullptr;
    return active->pull(static_cast<size_t>(frames));
}

namespace platform::port {

Sound& systemSound()
{
    // The mixer is destroyed first and closes the output on its way.
    static web::WebAudioOutput output;
    static Mixer sound(output);
    return sound;
}

} // namespace platform::port
