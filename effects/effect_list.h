#pragma once
// The show's effects: the driver's timeline (showTimeline) with each row's
// class put to work, in the order the driver creates, loads and draws them.

#include <memory>
#include <span>

#include "shell/demo_driver.h"

struct EffectRow {
    const char* name;      // the class, for tools and test messages
    std::unique_ptr<Effect> (*create)(); // a new, unloaded effect
    EffectWindow window;   // show time, ms
};

// One row for each row of the timeline, in its order.
std::span<const EffectRow> showEffectRows();

// Creates the effects of the rows, in order (nothing is loaded yet).
EffectList createShowEffects();
