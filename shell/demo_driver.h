#pragma once
// The driver: setup dialog, window, loading screen, the timed main loop over
// the effects, and teardown. One pass per run.

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "image/jpeg_texture.h"
#include "platform/sound.h"
#include "shell/driver_state.h"
#include "shell/effect.h"

constexpr uint32_t kShowLengthMs = 172000;
constexpr uint32_t kFlashStartMs = 18000; // no flash up to and including this time
constexpr uint32_t kFlashPeriodFrames = 7;

struct EffectWindow {
    uint32_t startMs;
    uint32_t endMs;
};

// One row of the show's timeline: an effect class, by name, and its window.
struct TimelineRow {
    const char* effectClass;
    EffectWindow window;
};

// The timeline: the show's effects in the order they are created, loaded and
// drawn, each with its window. Windows overlap; the hexagon, an overlay, comes
// last so that it draws over the scenes of its frames.
constexpr TimelineRow showTimeline[] = {
    {"SpiralEffect", {0, 17000}},
    {"BoxSphereEffect", {17000, 25000}},
    {"HairVortexEffect", {23000, 32000}},
    {"TwistEffect", {30000, 39000}},
    {"BeamEffect", {38000, 46000}},
    {"BlobFlyEffect", {44000, 53000}},
    {"TorusEffect", {51000, 61000}},
    {"HexagonEffect", {17000, 27000}},
};

// The window of the i-th effect created: the timeline's windows in its order.
constexpr std::array<EffectWindow, std::size(showTimeline)> effectWindows = [] {
    std::array<EffectWindow, std::size(showTimeline)> windows{};
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i] = showTimeline[i].window;
    return windows;
}();

// One effect of the show with the time window it is loaded with.
struct EffectEntry {
    std::unique_ptr<Effect> effect;
    EffectWindow window;
};

// The effects, in the order they are created, loaded and drawn.
using EffectList = std::vector<EffectEntry>;
// Creates the effects (only the objects: nothing is loaded yet).
using EffectFactory = EffectList (*)();

// Runs the show with the effects the factory creates; returns 0 on every path.
int runDemo(EffectFactory createEffects);

// The steps the show and the capturer share.

// What the start-up leaves for the main loop: the loading picture (kept for
// the whole run) and the effects, created and loaded.
struct LoadedShow {
    std::unique_ptr<JpegTexture> loaderTexture;
    EffectList effects;
};

enum class StartupResult {
    Ready,          // every effect loaded; the buffers are cleared to black
    NoGlExtensions, // the extension check has shown its message; no effect was created
    EffectFailed,   // loadEffects stopped at failedEffect; the effects are left in show.effects
};

// The start-up from texturing on, once a GL context of width x height is
// current: the flash starts afresh (flag down, counter 0), GL_TEXTURE_2D on,
// the loading picture made from its archive member, clear colour black and a
// clear, the GL extension check, the effects created, the loading screen
// (loadEffects), then one more present and a black clear of colour and depth.
// present shows a frame: the window's presentFrame, or the capturer's finish.
StartupResult startShow(LoadedShow& show, EffectFactory createEffects, int width, int height, void (*present)(),
                        int& failedEffect);

// The loading screen: for each effect in list order, the loading picture is
// added onto the black buffer at alpha 1 - i/n, presented, the buffers are
// cleared and the effect is loaded with its window. Returns the index of the
// first effect whose load failed (the ones after it are not loaded), or -1.
int loadEffects(const EffectList& effects, Texture* loadingPicture, int width, int height, void (*present)());

// One frame of the main loop at show time t (dt since the previous frame):
// every active effect draws in list order with driverState().flashFlag, which
// is then lowered; past kFlashStartMs every 7th frame is overwritten with white
// and raises the flag for the next frame. Presenting is the caller's.
void renderShowFrame(const EffectList& effects, uint32_t t, uint32_t dt);

// Destroys the effects in list order and empties the list.
void destroyEffects(EffectList& effects);

// Empties the list without destroying the effects: the show's failure paths
// end the program with its effects left as they are.
void abandonEffects(EffectList& effects);

// The sink the driver gives the music player for a module song's Z commands,
// called on the audio thread: a Z00 command raises flashFlag for the next
// frame, any other Zxx lowers it.
void onZxx(platform::SoundSong* module, uint8_t parameter);
