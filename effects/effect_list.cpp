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

constexpr Create constructorOf(std::string_view name)
{
    for (const Constructor& constructor : kConstructors)
        if (constructor.name == name)
            return constructor.create;
    return nullptr;
}

constexpr bool everyTimelineClassIsKnown()
{
    for (const TimelineRow& row : showTimeline)
        if (!constructorOf(row.effectClass))
            return false;
    return true;
}
static_assert(everyTimelineClassIsKnown(), "a timeline row names a class that kConstructors lacks");

constexpr std::array<EffectRow, std::size(showTimeline)> kRows = [] {
    std::array<EffectRow, std::size(showTimeline)> rows{};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = {showTimeline[i].effectClass, constructorOf(showTimeline[i].effectClass), showTimeline[i].window};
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
