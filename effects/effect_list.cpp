#include "effects/effect_list.h"

#include <vector>

#include "effects/beam_effect.h"
#include "effects/blob_fly_effect.h"
#include "effects/hair_vortex_effect.h"
#include "effects/torus_effect.h"
#include "effects/twist_effect.h"

namespace {

template <class E>
Effect* create()
{
    return new E;
}

// Each row names its window by the driver's table index, so a scene keeps its
// own window while the rows before it are missing.
const std::vector<EffectRow> kRows = {
    // {"SpiralEffect", create<SpiralEffect>, effectWindows[0]},
    {"HairVortexEffect", create<HairVortexEffect>, effectWindows[2]},
    {"TwistEffect", create<TwistEffect>, effectWindows[3]},
    {"BeamEffect", create<BeamEffect>, effectWindows[4]},
    {"BlobFlyEffect", create<BlobFlyEffect>, effectWindows[5]},
    {"TorusEffect", create<TorusEffect>, effectWindows[6]},
};

} // namespace

std::span<const EffectRow> showEffectRows()
{
    return kRows;
}

EffectList createShowEffects()
{
    EffectList effects;
    for (const EffectRow& row : showEffectRows())
        effects.push_back({row.create(), row.window});
    return effects;
}
