// The sound service accessor (the port's until a test puts another in place)
// and the texts of its error codes.

#include <iterator>

#include "platform/port.h"

namespace platform {

namespace {
// Null means the port's system sound answers.
Sound* soundInUse = nullptr;
} // namespace

Sound& sound() { return soundInUse ? *soundInUse : port::systemSound(); }
void useSound(Sound* replacement) { soundInUse = replacement; }

const char* soundErrorText(int code)
{
    // Indexed by the SoundError value, so entries for codes this service never sets (4, 6 to 8,
    // 13, 15, 16, 18, 19) stay to keep every later index in line.
    static const char* const texts[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
        "This command failed because FSOUND_Init was not called",
        "Error initializing output device.",
        "The output device is already in use and cannot be reused.",
        "Playing the sound failed.",
        "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory ",
        "The version number of this file format is not supported",
        "An invalid parameter was passed to this function",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
        "Failed to allocate a new channel",
        "Recording not supported on this device",
        "Required Mediaplayer codec is not installed",
    };
    // With 20 entries, 0 to 19 have a text; −1 or 20 give "Unknown error".
    if (code < 0 || code >= static_cast<int>(std::size(texts)))
        return "Unknown error";
    return texts[code];
}

} // namespace platform
