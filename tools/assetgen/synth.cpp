/*
 * Renders the song to stereo samples. renderVoice builds one note as a mono buffer, choosing its
 * length and recipe by voice from deterministic noise, band-limited saw and pulse oscillators, a
 * state-variable filter and an attack/release envelope. renderSong renders every note with its own
 * seed, pans and sums it into a looping 172 s buffer plus a mono echo send, and adds a ping-pong
 * echo. It then applies a soft knee, normalises the peak and measures overall and windowed
 * loudness. The same song always yields the same samples.
 */
#include "tools/assetgen/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace assetgen {

namespace {

constexpr double kTau = 6.283185307179586;

// Deterministic noise: xorshift32, -1..1.
class Noise {
public:
    // A zero seed is replaced because an xorshift state of zero never changes.
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x1234567u) {}
    float next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Keeps the top 24 bits and divides by 2^23, giving -1 up to just under 1.
        return float(state_ >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t state_;
};

// Band-limited step correction for saw and pulse oscillators (polynomial BLEP).
double polyBlep(double t, double dt)
{
    // t is the phase (0..1) and dt the phase step per sample. The polynomial residual is nonzero
    // only within dt on either side of the wrap at 0/1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Saw {
    double phase = 0;
    double next(double dt)
    {
        // A naive ramp from -1 to 1, minus the correction at the wrap; the value uses the phase
        // before it advances.
        double v = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0)
            phase -= 1.0;
        return v;
    }
};

struct Pulse {
    double phase = 0;
    double next(double dt, double width)
    {
        // High while the phase is below width. The rising edge at phase 0 has the correction
        // added; the falling edge at width has it subtracted, with the phase shifted so that edge
        // lands at 0.
        double v = (phase < width ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(std::fmod(phase + 1.0 - width, 1.0), dt);
        phase += dt;
        if (phase >= 1.0)
            phase -= 1.0;
        return v;
    }
};

// Two-pole state-variable filter (low-pass and high-pass outputs). The coefficient comes
// from svfCoefficient; voices whose cutoff moves refresh it every few samples.
double svfCoefficient(double cutoff, int rate)
{
    // Chamberlin coefficient 2 sin(pi fc / rate). The cutoff is clamped to a fifth of the rate
    // (8820 Hz at 44100) to keep the coefficient well below where the filter loses stability.
    return 2.0 * std::sin(kTau * 0.5 * std::min(cutoff, rate * 0.2) / rate);
}

// low and band are the integrator states; both methods update them alike, so one instance should
// feed a single output.
struct Svf {
    double low = 0, band = 0;
    double lowpass(double in, double f, double q)
    {
        // low advances from the previous band value before high is formed; q divides band, so a
        // larger q damps less and resonates more.
        low += f * band;
        double high = in - low - band / q;
        band += f * high;
        return low;
    }
    double highpass(double in, double f, double q)
    {
        low += f * band;
        double high = in - low - band / q;
        band += f * high;
        return high;
    }
};

// Attack / release envelope around a hold time, in samples, stepped sample by sample.
class Envelope {
public:
    // attack is in samples: the level climbs by 1/attack each sample, and attack <= 0 jumps
    // straight to full. release is the decay's time constant in samples, so the level falls to
    // about 37 % after release samples.
    Envelope(int hold, double attack, double release)
        : hold_(hold), attackStep_(attack > 0 ? 1.0 / attack : 1.0), releaseFactor_(std::exp(-1.0 / release))
    {
    }
    double next()
    {
        // If hold ends before the attack reaches 1, the release starts from the level reached.
        if (i_ < hold_)
            level_ = std::min(1.0, level_ + attackStep_);
        else
            level_ *= releaseFactor_;
        ++i_;
        return level_;
    }

private:
    int hold_;
    double attackStep_, releaseFactor_;
    double level_ = 0;
    int i_ = 0;
};

} // namespace

std::vector<float> renderVoice(Voice voice, double freq, int hold, float vel, int rate, uint32_t seed)
{
    Noise noise(seed);
    // Samples per second as a double, so i / sec is the time in seconds.
    const double sec = rate;
    std::vector<float> out;
    // Voices sized this way have a fixed length and ignore hold.
    auto sized = [&](double seconds) { out.assign(size_t(seconds * sec), 0.0f); };
    switch (voice) {
    case Voice::Kick: {
        sized(0.5);
        double phase = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sec;
            // Pitch sweeps from 155 Hz down to 45 Hz with a 35 ms time constant; freq is not used.
            double f = 45.0 + 110.0 * std::exp(-t / 0.035);
            // Phase is accumulated because the frequency changes every sample.
            phase += f / sec;
            double body = std::sin(kTau * phase) * std::exp(-t / 0.28);
            double click = noise.next() * std::exp(-t / 0.003) * 0.3;
            // tanh saturates the body; the click is a 3 ms burst of noise.
            out[i] = float((std::tanh(body * 1.6) + click) * vel);
        }
        break;
    }
    case Voice::Snare: {
        sized(0.35);
        Svf hp;
        double phase = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sec;
            // The tone glides from 245 to 185 Hz; the noise below is high-passed at 1800 Hz.
            phase += (185.0 + 60.0 * std::exp(-t / 0.02)) / sec;
            double tone = std::sin(kTau * phase) * std::exp(-t / 0.06) * 0.55;
            double n = hp.highpass(noise.next(), svfCoefficient(1800, rate), 0.8) * std::exp(-t / 0.11) * 0.8;
            out[i] = float((tone + n) * vel);
        }
        break;
    }
    case Voice::ClosedHat:
    case Voice::OpenHat:
    case Voice::Crash: {
        // Decay time constants in seconds; the buffer spans six of them, where e^-6 leaves about
        // 0.25 %.
        const double decay = voice == Voice::ClosedHat ? 0.035 : voice == Voice::OpenHat ? 0.18 : 1.1;
        const double cutoff = voice == Voice::Crash ? 5000 : 7500;
        sized(decay * 6);
        Svf hp;
        const double f = svfCoefficient(cutoff, rate);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sec;
            double n = hp.highpass(noise.next(), f, 1.2);
            out[i] = float(n * std::exp(-t / decay) * 0.5 * vel);
        }
        break;
    }
    case Voice::Bass: {
        // A 40 ms release; the buffer lasts hold plus five releases, after which the envelope is
        // below 1 %.
        const int release = int(0.04 * sec);
        out.assign(size_t(hold + 5 * release), 0.0f);
        Saw saw;
        Svf lp;
        Envelope envelope(hold, 0.003 * sec, release);
        double sub = 0, f = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sec;
            double env = envelope.next();
            // Cutoff refreshed every 16 samples: it starts at 220 + 1400 × vel Hz and settles to
            // 220 Hz with a 90 ms time constant, so louder notes start brighter.
            if (i % 16 == 0)
                f = svfCoefficient(220 + 1400 * std::exp(-t / 0.09) * vel, rate);
            double s = lp.lowpass(saw.next(freq / sec), f, 1.4);
            sub += freq / sec;
            // sub advances at freq, and halving it inside the sine gives a sine an octave below,
            // under the filtered saw.
            out[i] = float((s * 0.6 + std::sin(kTau * sub * 0.5) * 0.55) * env * vel);
        }
        break;
    }
    case Voice::Pad: {
        const int release = int(0.7 * sec);
        out.assign(size_t(hold + 4 * release), 0.0f);
        Saw saws[3];
        // Three saws detuned by about ±0.4 % and started at different phases, so they do not begin
        // in step.
        const double detune[3] = {0.9962, 1.0, 1.0041};
        for (int k = 0; k < 3; ++k)
            saws[k].phase = 0.31 * k;
        Svf lp;
        Envelope envelope(hold, 0.45 * sec, release);
        double f = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += saws[k].next(freq * detune[k] / sec);
            double env = envelope.next();
            if (i % 64 == 0)
                f = svfCoefficient(900 + 500 * std::sin(kTau * i / sec * 0.11), rate);
            out[i] = float(lp.lowpass(s / 3, f, 0.9) * env * vel * 0.6);
        }
        break;
    }
    case Voice::Pluck: {
        sized(0.5);
        Pulse osc;
        Svf lp;
        double f = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sec;
            // A 2 ms linear attack, then exponential decay with a 120 ms time constant.
            double env = std::exp(-t / 0.12) * std::min(1.0, i / (0.002 * sec));
            if (i % 16 == 0)
                f = svfCoefficient(600 + 5000 * std::exp(-t / 0.06), rate);
            out[i] = float(lp.lowpass(osc.next(freq / sec, 0.3), f, 1.0) * env * vel * 0.5);
        }
        break;
    }
    case Voice::Lead: {
        const int release = int(0.12 * sec);
        out.assign(size_t(hold + 5 * release), 0.0f);
        Pulse a, b;
        Svf lp;
        Envelope envelope(hold, 0.01 * sec, release);
        const double f = svfCoefficient(2600, rate);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sec;
            // Vibrato of 0.4 % at 5.5 Hz, faded in over the first 0.3 s.
            double vib = 1.0 + 0.004 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.3);
            double env = envelope.next();
            // The second pulse is 0.6 % sharp and narrower, beating against the first.
            double s = a.next(freq * vib / sec, 0.5) + b.next(freq * vib * 1.006 / sec, 0.35);
            out[i] = float(lp.lowpass(s * 0.5, f, 1.1) * env * vel * 0.5);
        }
        break;
    }
    case Voice::Riser: {
        // The length is exactly hold, so a zero hold gives an empty buffer.
        out.assign(size_t(hold), 0.0f);
        Svf bp;
        for (size_t i = 0; i < out.size(); ++i) {
            // x climbs from 0 to just under 1 across the note. Cutoff and level both follow x²,
            // the cutoff from 300 Hz to nearly 6300 Hz.
            double x = double(i) / out.size();
            double n = bp.lowpass(noise.next(), svfCoefficient(300 + 6000 * x * x, rate), 3.0);
            out[i] = float(n * x * x * vel * 0.8);
        }
        break;
    }
    // Count is not a sound and yields an empty buffer.
    case Voice::Count:
        break;
    }
    return out;
}

namespace {

// Placement of each voice: pan, level and amount sent to the echo.
struct Mix {
    float pan;   // -1 left .. 1 right
    float gain;
    float delay; // send to the echo
};

Mix mixFor(const SongNote& n)
{
    switch (n.voice) {
    case Voice::Kick: return {0.0f, 0.9f, 0.0f};
    case Voice::Snare: return {0.05f, 0.55f, 0.1f};
    case Voice::ClosedHat: return {0.3f, 0.35f, 0.0f};
    case Voice::OpenHat: return {-0.3f, 0.35f, 0.1f};
    case Voice::Crash: return {-0.2f, 0.4f, 0.0f};
    case Voice::Bass: return {0.0f, 0.55f, 0.0f};
    // The pad channels 5, 6 and 7 give pans of 0.6, -0.6 and 0.
    case Voice::Pad: return {float(n.channel % 3 - 1) * 0.6f, 0.5f, 0.0f};
    // Plucks alternate sides with the parity of the key.
    case Voice::Pluck: return {n.key % 2 ? 0.35f : -0.35f, 0.45f, 0.45f};
    case Voice::Lead: return {0.1f, 0.5f, 0.35f};
    case Voice::Riser: return {0.0f, 0.5f, 0.2f};
    // Only Voice::Count reaches here, and it is silent.
    default: return {0.0f, 0.0f, 0.0f};
    }
}

// Floors at 1e-9, so silence reads -180 dB rather than minus infinity.
double toDb(double v) { return 20.0 * std::log10(std::max(v, 1e-9)); }

} // namespace

Rendering renderSong(const Song& song)
{
    // 172 s, the length of the 1376-row grid at eight rows a second.
    const size_t frames = size_t(kSampleRate) * 172;
    // Samples per row, an eighth of the rate.
    const double rowSamples = kSampleRate * rowSeconds(1);
    Rendering r;
    r.left.assign(frames, 0.0f);
    r.right.assign(frames, 0.0f);
    std::vector<float> send(frames, 0.0f);

    // Each note takes the next seed, so the noise differs from note to note but the render repeats
    // exactly.
    uint32_t seed = 1;
    for (const SongNote& n : song.notes) {
        // Start and hold in samples, rounded from the row positions.
        const size_t start = size_t(std::lround(n.row * rowSamples));
        const int hold = int(std::lround(n.length * rowSamples));
        std::vector<float> sound = renderVoice(n.voice, keyFrequency(n.key), hold, n.velocity, kSampleRate, seed++);
        const Mix m = mixFor(n);
        // Constant-power pan: the squared gains sum to gain². Pan 0 gives 0.707 × gain on each
        // side; pan 1 puts everything on the right.
        const float gl = m.gain * std::sqrt(0.5f * (1 - m.pan)), gr = m.gain * std::sqrt(0.5f * (1 + m.pan));
        for (size_t i = 0; i < sound.size(); ++i) {
            const size_t at = (start + i) % frames; // ring on into the start: the piece loops
            r.left[at] += sound[i] * gl;
            r.right[at] += sound[i] * gr;
            // The echo send is mono, scaled by gain and the send amount but not panned.
            send[at] += sound[i] * m.gain * m.delay;
        }
    }

    // Ping-pong echo, three rows (a dotted eighth), run twice around the loop so the echo
    // of the end is heard at the start.
    const size_t delay = size_t(std::lround(3 * rowSamples));
    // echoL takes the send plus the delayed right echo, and echoR the delayed left, so each repeat
    // changes side and is scaled by 0.45. A full round trip leaves about 0.2.
    std::vector<float> echoL(frames, 0.0f), echoR(frames, 0.0f);
    // In the first pass, the first delay samples read the still-empty ends of the buffers. The
    // second pass reads the first pass's tail there, so the echo carries across the loop point.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < frames; ++i) {
            const size_t from = (i + frames - delay) % frames;
            echoL[i] = send[i] + 0.45f * echoR[from];
            echoR[i] = 0.45f * echoL[from];
        }
    for (size_t i = 0; i < frames; ++i) {
        // The echo is mixed in at 0.6.
        r.left[i] += 0.6f * echoL[i];
        r.right[i] += 0.6f * echoR[i];
    }

    // Level: a gentle soft knee above 0.7 of the peak keeps the odd coinciding hits from
    // setting the level, then the whole piece is scaled to a peak of -1.5 dBFS.
    float peak = 0;
    for (size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(r.left[i]), std::fabs(r.right[i])});
    // The knee sits at 70 % of the raw peak.
    const float knee = 0.7f * peak;
    auto soft = [&](float x) {
        float a = std::fabs(x);
        if (a <= knee)
            return x;
        // over is 0 at the knee and 1 at the peak; the small term guards the division when the
        // range is zero.
        float over = (a - knee) / (peak - knee + 1e-9f);
        // Compresses the excess: at the peak, over = 1 gives knee + 0.3 × peak × 2/3, so a peak of
        // 1 comes out at 0.9.
        float y = knee + (peak - knee) * (over / (1 + 0.5f * over));
        return x < 0 ? -y : y;
    };
    float softPeak = 0;
    for (size_t i = 0; i < frames; ++i) {
        r.left[i] = soft(r.left[i]);
        r.right[i] = soft(r.right[i]);
        softPeak = std::max({softPeak, std::fabs(r.left[i]), std::fabs(r.right[i])});
    }
    // 0.84 is about -1.5 dBFS (10^(-1.5/20) ≈ 0.841); a silent render keeps a gain of 1.
    const float gain = softPeak > 0 ? 0.84f / softPeak : 1.0f;
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) {
        r.left[i] *= gain;
        r.right[i] *= gain;
        sum += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
    }
    r.peak = softPeak * gain;
    // RMS over both channels of the whole loop, in dB.
    r.rmsDb = toDb(std::sqrt(sum / (2.0 * frames)));

    // Two-second windows from 17 s to 157 s, 70 in all, give the quietest and loudest stretch
    // between the intro and the outro.
    const size_t window = size_t(kSampleRate) * 2;
    r.minWindowDb = 0;
    // Starts below the -180 dB floor of toDb, so any window replaces it.
    r.maxWindowDb = -200;
    bool first = true;
    for (size_t w = size_t(kSampleRate) * 17; w + window <= size_t(kSampleRate) * 157; w += window) {
        double s = 0;
        for (size_t i = w; i < w + window; ++i)
            s += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
        double db = toDb(std::sqrt(s / (2.0 * window)));
        // Setting ASSETGEN_LEVELS prints each window's level to stderr.
        if (std::getenv("ASSETGEN_LEVELS"))
            std::fprintf(stderr, "%5.0f s %6.1f dB\n", double(w) / kSampleRate, db);
        // first lets the first window set the minimum, since the starting value of 0 dB lies above
        // these levels.
        if (first || db < r.minWindowDb)
            r.minWindowDb = db;
        r.maxWindowDb = std::max(r.maxWindowDb, db);
        first = false;
    }
    return r;
}

} // namespace assetgen
