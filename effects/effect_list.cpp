#include "effects/effect_list.h"

EffectList createShowEffects()
{
    EffectList effects;
    return effects;
}
