#pragma once
// The drawing cases that hold our GL layer to Mesa's GL 1.1. gl_cases.cpp is
// written once and compiled twice: against the system's GL and GLU (the
// reference, namespace glcompare::reference) and with every GL and GLU name
// routed to the layer (namespace glcompare::layer). Both copies give their
// cases in the same order under the same names.
//
// A case starts on a fresh context whose framebuffer is bound and cleared to
// black, with the viewport on all of it, and calls GL exactly as the show
// does. Besides its pixels it notes values it reads back from GL, with the
// queries the show makes (the modelview, the largest texture size) and
// glIsEnabled of each switch the show turns; they must agree between the two
// copies. What else a pass leaves behind (colour, blend function, cull mode,
// filtering, depth mask) is checked through a later draw's pixels.

#include <span>
#include <string>
#include <vector>

namespace glcompare {

using Proc = void (*)();

struct Observation {
    std::string name;
    std::vector<double> values;
};

struct CaseEnv {
    int width = 0;
    int height = 0;
    // The extension entry points, fetched by name as the show fetches them.
    Proc (*procAddress)(const char* name) = nullptr;
    std::vector<Observation> observed;

    void note(std::string name, std::vector<double> values) { observed.push_back({std::move(name), std::move(values)}); }
};

struct Case {
    const char* name;
    void (*draw)(CaseEnv& env);
};

namespace reference {
std::span<const Case> cases();
}
namespace layer {
std::span<const Case> cases();
}

} // namespace glcompare
