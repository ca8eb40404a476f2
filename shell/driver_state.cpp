/*
 * Resets the process-wide state and hands out its single function-local static instance.
 */
#include "shell/driver_state.h"

void DriverState::reset()
{
    runSettings = RunSettings{};
    resetFlash();
    quitRequested = false;
}

void DriverState::resetFlash()
{
    flashFlag = false;
    flashCounter = 0;
}

DriverState& driverState()
{
    static DriverState state;
    return state;
}
