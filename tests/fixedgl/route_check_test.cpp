// Every GL and GLU function the show's code calls goes to the layer when that
// code is compiled with the layer's route headers: none falls through to the
// system's GL, and none is one the layer leaves out. The list is made from
// the sources at build time, so a new call in the show is checked with no
// change here.

#include <gtest/gtest.h>

#include <string>

#include "tests/fixedgl/route_names.h"

namespace glcompare {
namespace {

TEST(LayerRoute, SendsEveryGlAndGluFunctionTheShowCallsToTheLayer)
{
    // The show calls some sixty; a handful means the scan read the wrong folders.
    ASSERT_GT(kShowGlCallCount, 30u) << "the scan of the show's sources found almost no GL calls";
    for (size_t i = 0; i < kShowGlCallCount; ++i) {
        const std::string name = kShowGlCalls[i].name;
        EXPECT_EQ(std::string(kShowGlCalls[i].compiledAs), "fixedgl_" + name)
            << name << " is called by the show but compiles to " << kShowGlCalls[i].compiledAs;
    }
}

} // namespace
} // namespace glcompare
