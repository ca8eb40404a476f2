#pragma once
// The show clock: milliseconds as an unsigned 32-bit count that wraps after
// about 49.7 days. Only differences of two readings mean anything.

#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t tickCount() = 0;
};

// Reads the clock in use.
uint32_t tickCount();

// Replaces the system clock (tests use a fake one); nullptr puts the system clock back.
void useClock(Clock* clock);

} // namespace platform
