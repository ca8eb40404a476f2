#include "shell/demo_driver.h"

#include <GL/gl.h>

#include <memory>

#include "platform/clock.h"
#include "platform/gl_extensions.h"
#include "platform/message_box.h"
#include "shell/display_window.h"
#include "shell/music_player.h"
#include "shell/setup_dialog.h"

namespace {

constexpr const char* kDefaultMusicPath = "musik.mp3";
constexpr const char* kLoaderPicture = "data/loader.jpg";

void showError(const char* text, const char* caption)
{
    platform::messageBox(text, caption, platform::MessageIcon::Error);
}

// White over the whole frame the effects have just drawn; the renders of the
// next frame get flashFlag.
void flashIfDue(uint32_t t)
{
    if (t <= kFlashStartMs)
        return;
    DriverState& state = driverState();
    if (state.flashCounter == kFlashPeriodFrames) {
        state.flashCounter = 0;
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        state.flashFlag = true;
    }
    ++state.flashCounter;
}

} // namespace

int loadEffects(const EffectList& effects, Texture* loadingPicture, int width, int height, void (*present)())
{
    // One effect per step, the picture added onto black at alpha 1, 7/8, ...
    // 1/8, so it dims as loading proceeds.
    const size_t count = effects.size();
    for (size_t i = 0; i < count; ++i) {
        const float alpha = static_cast<float>(1.0 - static_cast<double>(i) / static_cast<double>(count));
        if (loadingPicture)
            loadingPicture->drawOverlay(width, height, 0, alpha);
        present();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const EffectEntry& entry = effects[i];
        if (!entry.effect->load(width, height, entry.window.startMs, entry.window.endMs))
            return static_cast<int>(i);
    }
    return -1;
}

StartupResult startShow(LoadedShow& show, EffectFactory createEffects, int width, int height, void (*present)(),
                        int& failedEffect)
{
    driverState().resetFlash();
    glEnable(GL_TEXTURE_2D);
    // A missing or unreadable picture leaves the texture without an image; the show goes on.
    // Owned by the caller, so its failure paths release it too (its destructor makes no GL call).
    show.loaderTexture = std::make_unique<JpegTexture>(kLoaderPicture);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!loadGlExtensions())
        return StartupResult::NoGlExtensions;

    show.effects = createEffects();
    failedEffect = loadEffects(show.effects, show.loaderTexture.get(), width, height, present);
    if (failedEffect >= 0)
        return StartupResult::EffectFailed;
    present();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return StartupResult::Ready;
}

void renderShowFrame(const EffectList& effects, uint32_t t, uint32_t dt)
{
    std::atomic<bool>& flashFlag = driverState().flashFlag;
    for (const EffectEntry& entry : effects)
        if (entry.effect->isActive(t))
            entry.effect->render(t, dt, flashFlag);
    flashFlag = false;
    flashIfDue(t);
}

void destroyEffects(EffectList& effects)
{
    for (EffectEntry& entry : effects)
        entry.effect.reset();
    effects.clear();
}

void abandonEffects(EffectList& effects)
{
    for (EffectEntry& entry : effects)
        (void)entry.effect.release();
    effects.clear();
    effects.shrink_to_fit();
}

int runDemo(EffectFactory createEffects)
{
    if (!runSetupDialog(kDefaultMusicPath))
        return 0;

    const RunSettings& settings = driverState().runSettings;
    MusicPlayer music;
    music.clear();
    if (settings.soundEnabled && !music.open(settings.musicPath))
        return 0;
    // With no module song loaded this does nothing (and calls no sound function).
    music.setZxxCallback(onZxx);

    if (!createDisplayWindow(settings.width, settings.height, settings.refreshRate, settings.bitsPerPixel,
                             settings.fullscreen)) {
        showError("The selected screenmode is not supported!", "Error");
        return 0;
    }
    LoadedShow show;
    int failedEffect = -1;
    switch (startShow(show, createEffects, settings.width, settings.height, presentFrame, failedEffect)) {
    case StartupResult::Ready:
        break;
    case StartupResult::NoGlExtensions:
        // Without multitexturing the show cannot draw; the check has said so.
        // The window stays up: the program ends at once.
        return 0;
    case StartupResult::EffectFailed:
        destroyDisplayWindow();
        showError("Error loading effect!", "Error!");
        abandonEffects(show.effects); // the program ends now
        return 0;
    }
    if (settings.soundEnabled && !music.play()) {
        // The window is left as it is too; the program ends now.
        abandonEffects(show.effects);
        return 0;
    }

    // Show time is an unsigned difference from start, so a wrap of the tick
    // count changes nothing. The loop tests the previous pass's t, so the last
    // pass may draw at 172000 ms or later.
    const uint32_t start = platform::tickCount();
    uint32_t previous = 0;
    uint32_t t = platform::tickCount() - start;
    const bool& quitRequested = driverState().quitRequested;
    if (!quitRequested) {
        while (t < kShowLengthMs) {
            t = platform::tickCount() - start;
            const uint32_t dt = t - previous;
            previous = t;
            renderShowFrame(show.effects, t, dt);
            presentFrame();
            if (quitRequested)
                break;
        }
    }

    destroyDisplayWindow();
    destroyEffects(show.effects);
    show.loaderTexture.reset();
    return 0;
}

void onZxx(platform::SoundSong*, uint8_t parameter) { driverState().flashFlag = parameter == 0; }
