// The show's entry point. It takes no arguments.

#include <cstdlib>

#include "effects/effect_list.h"
#include "platform/platform.h"

int main()
{
    std::atexit(platform::shutdown);
    const int status = runDemo(createShowEffects);
    platform::shutdown();
    return status;
}
