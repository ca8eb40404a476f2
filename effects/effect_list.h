#pragma once
// The show's effects: one table of rows, each pairing the effect's class with
// its time window, in the order the driver creates, loads and draws them.

#include <memory>
#include <span>

#include "shell/demo_driver.h"

struct EffectRow {
    const char* name;      // the class, for tools and test messages
    std::unique_ptr<Effect> (*create)(); // a new, unloaded effect
    EffectWindow window;   // show time, ms
};

// The rows in creation order; an effect whose scene is not written yet has no row.
std::span<const EffectRow> showEffectRows();

// Creates the effects of the rows, in order (nothing is loaded yet).
EffectList createShowEffects();
