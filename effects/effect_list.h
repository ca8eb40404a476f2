#pragma once
// The show's effects in the order of the timeline table.

#include "shell/demo_driver.h"

EffectList createShowEffects();
