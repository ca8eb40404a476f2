#include "shell/driver_state.h"

void DriverState::reset()
{
    runSettings = RunSettings{};
    flashFlag = false;
    flashCounter = 0;
    quitRequested = false;
}

DriverState& driverState()
{
    static DriverState state;
    return state;
}
