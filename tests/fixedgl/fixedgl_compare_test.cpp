// Our GL layer against Mesa's own GL 1.1, case by case (gl_cases.cpp): each
// case runs once on a desktop GL context calling the system's GL, once on an
// OpenGL ES 2 context through the layer, and the read-back frames and the
// noted GL queries must agree.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixedgl/frame_diff.h"
#include "tests/fixedgl/gl_cases.h"
#include "tests/fixedgl/surfaceless_target.h"

#if GLCOMPARE_HAS_LAYER
#include "fixedgl/fixedgl.h"
#endif

namespace glcompare {
namespace {

// Big enough for a lit sphere's highlight and a sphere map's rings to span
// many pixels, small enough that a case takes milliseconds on llvmpipe.
constexpr int kSize = 96;

// Mesa's fixed function and the layer's shaders may round differently in the
// last bits (fog and lighting per vertex or per fragment, texture coordinate
// interpolation), and an edge may land on a neighbouring pixel. Measured on
// llvmpipe over every case: no channel differs by more than 1, but for 4
// pixels on an alpha-test edge, where a filtered alpha sits on the reference
// value and the pixel is kept on one side and dropped on the other. Allowed:
// 2 in a channel, and 0.2% of the pixels (18 of 9216) past that. A scissor box one row short (1.5% of the
// pixels), fog ending 5% later (17%), a light 0.2 units off (2.7%) or an
// alpha reference of 0.55 for 0.5 (0.4%) fail.
constexpr FrameTolerance kTolerance{2, 0.002};

struct PathRun {
    std::vector<uint8_t> rgb;
    std::vector<Observation> observed;
    std::string version;
};

// Runs one case on a fresh context of the given path. Fails the test (and
// returns false) when the context cannot be had.
bool runOnReference(const Case& c, PathRun& run)
{
    SurfacelessTarget target;
    if (!target.open(ContextApi::DesktopGl, kSize, kSize)) {
        ADD_FAILURE() << "reference context: " << target.error();
        return false;
    }
    CaseEnv env;
    env.width = env.height = kSize;
    env.procAddress = eglProcAddress;
    c.draw(env);
    run.rgb = target.readRgb();
    run.observed = std::move(env.observed);
    run.version = target.version();
    return true;
}

bool runOnLayer(const Case& c, PathRun& run)
{
    SurfacelessTarget target;
    CaseEnv env;
    env.width = env.height = kSize;
#if GLCOMPARE_HAS_LAYER
    ContextHooks hooks{[] { return fixedgl::contextCreated(); }, [] { fixedgl::contextDestroyed(); }};
    const bool opened = target.open(ContextApi::Gles2, kSize, kSize, hooks);
    env.procAddress = fixedgl::procAddress;
#else
    // Until the layer builds: the reference on both sides, so the harness itself can be run.
    const bool opened = target.open(ContextApi::DesktopGl, kSize, kSize);
    env.procAddress = eglProcAddress;
#endif
    if (!opened) {
        ADD_FAILURE() << "layer context: " << target.error();
        return false;
    }
    c.draw(env);
    run.rgb = target.readRgb();
    run.observed = std::move(env.observed);
    run.version = target.version();
    return true;
}

std::string listValues(const std::vector<double>& values)
{
    std::ostringstream text;
    for (size_t i = 0; i < values.size(); ++i)
        text << (i ? " " : "") << values[i];
    return text.str();
}

// Matrices come from float arithmetic on both sides: equal to a few units in
// the last place. Switches and error codes are small integers and must match.
bool closeEnough(double reference, double layer)
{
    return std::fabs(reference - layer) <= 1e-5 * std::max(1.0, std::fabs(reference));
}

void expectSameObservations(const std::vector<Observation>& reference, const std::vector<Observation>& layer)
{
    ASSERT_EQ(reference.size(), layer.size()) << "the two copies noted different numbers of queries";
    for (size_t i = 0; i < reference.size(); ++i) {
        const Observation& r = reference[i];
        const Observation& l = layer[i];
        ASSERT_EQ(r.name, l.name);
        bool same = r.values.size() == l.values.size();
        for (size_t k = 0; same && k < r.values.size(); ++k)
            same = closeEnough(r.values[k], l.values[k]);
        EXPECT_TRUE(same) << r.name << "\n  reference: " << listValues(r.values) << "\n  layer:     "
                          << listValues(l.values);
    }
}

class LayerAgainstMesa : public ::testing::TestWithParam<size_t> {};

TEST(LayerAgainstMesaTable, BothCopiesListTheSameCases)
{
    const auto reference = reference::cases();
    const auto ours = layer::cases();
    ASSERT_EQ(reference.size(), ours.size());
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_STREQ(reference[i].name, ours[i].name);
}

TEST_P(LayerAgainstMesa, DrawsTheSamePixelsAndLeavesTheSameState)
{
    const Case& referenceCase = reference::cases()[GetParam()];
    const Case& layerCase = layer::cases()[GetParam()];
    PathRun reference, ours;
    ASSERT_TRUE(runOnReference(referenceCase, reference));
    ASSERT_TRUE(runOnLayer(layerCase, ours));
    SCOPED_TRACE("reference GL " + reference.version + ", layer on " + ours.version);
    // A case whose reference draws (almost) nothing would agree with any layer.
    size_t lit = 0;
    for (size_t p = 0; p < reference.rgb.size(); p += 3)
        lit += (reference.rgb[p] | reference.rgb[p + 1] | reference.rgb[p + 2]) != 0;
    EXPECT_GT(lit, size_t(kSize * kSize / 20)) << "the reference frame is nearly black: the case shows nothing";

    const ::testing::AssertionResult agree =
        framesAgree(reference.rgb, ours.rgb, kSize, kSize, kTolerance, GLCOMPARE_OUTPUT_DIR, referenceCase.name);
    EXPECT_TRUE(agree);
    RecordProperty("frame", agree.message());
    RecordProperty("contexts", "reference GL " + reference.version + ", layer on " + ours.version);
    expectSameObservations(reference.observed, ours.observed);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerAgainstMesa, ::testing::Range<size_t>(0, reference::cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(reference::cases()[info.param].name);
                         });

} // namespace
} // namespace glcompare
