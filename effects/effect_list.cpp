#include "effects/effect_list.h"

#include <vector>

#include "effects/beam_effect.h"
#include "effects/blob_fly_effect.h"
#include "effects/box_sphere_effect.h"
#include "effects/hair_vortex_effect.h"
#include "effects/hexagon_effect.h"
#include "effects/spiral_effect.h"
#include "effects/torus_effect.h"
#include "effects/twist_effect.h"

namespace {

template <class E>
std::unique_ptr<Effect> create()
{
    return std::make_unique<E>();
}

// Each row names its window by the driver's table index: the pairing of a
// scene with its window lives in one place.
const std::vector<EffectRow> kRows = {
    {"SpiralEffect", create<SpiralEffect>, effectWindows[0]},
    {"BoxSphereEffect", create<BoxSphereEffect>, effectWindows[1]},
    {"HairVortexEffect", create<HairVortexEffect>, effectWindows[2]},
    {"TwistEffect", create<TwistEffect>, effectWindows[3]},
    {"BeamEffect", create<BeamEffect>, effectWindows[4]},
    {"BlobFlyEffect", create<BlobFlyEffect>, effectWindows[5]},
    {"TorusEffect", create<TorusEffect>, effectWindows[6]},
    {"HexagonEffect", create<HexagonEffect>, effectWindows[7]},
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
