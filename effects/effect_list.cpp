#include "effects/effect_list.h"

#include <array>
#include <string_view>

#include "effects/beam_effect.h"
#include "effects/blob_fly_effect.h"
#include "effects/box_sphere_effect.h"
#include "effects/hair_vortex_effect.h"
#include "effects/hexagon_effect.h"
#include "effects/spiral_effect.h"
#include "effects/torus_effect.h"
#include "effects/twist_effect.h"

namespace {

using Create = std::unique_ptr<Effect> (*)();

template <class E>
std::unique_ptr<Effect> create()
{
    return std::make_unique<E>();
}

struct Constructor {
    std::string_view name;
    Create create;
};

// Every effect class by the name the timeline gives it, in no particular
// order: the timeline alone orders the show.
#define EFFECT_CLASS(E) Constructor{#E, create<E>}
constexpr Constructor kConstructors[] = {
    EFFECT_CLASS(SpiralEffect), EFFECT_CLASS(BoxSphereEffect), EFFECT_CLASS(HairVortexEffect),
    EFFECT_CLASS(TwistEffect),  EFFECT_CLASS(BeamEffect),      EFFECT_CLASS(BlobFlyEffect),
    EFFECT_CLASS(TorusEffect),  EFFECT_CLASS(HexagonEffect),
};
#undef EFFECT_CLASS

// The position of the class called name in kConstructors; past its end when
// there is none. (An index, not a pointer test: comparing function addresses
// is not a constant expression under the sanitizers' instrumentation.)
constexpr size_t constructorIndex(std::string_view name)
{
    size_t i = 0;
    while (i < std::size(kConstructors) && kConstructors[i].name != name)
        ++i;
    return i;
}

constexpr bool everyTimelineClassIsKnown()
{
    for (const TimelineRow& row : showTimeline)
        if (constructorIndex(row.effectClass) == std::size(kConstructors))
            return false;
    return true;
}
static_assert(everyTimelineClassIsKnown(), "a timeline row names a class that kConstructors lacks");

constexpr std::array<EffectRow, std::size(showTimeline)> kRows = [] {
    std::array<EffectRow, std::size(showTimeline)> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
        const TimelineRow& row = showTimeline[i];
        rows[i] = {row.effectClass, kConstructors[constructorIndex(row.effectClass)].create, row.window};
    }
    return rows;
}();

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
