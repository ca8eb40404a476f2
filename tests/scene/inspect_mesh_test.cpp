// `inspect mesh`: the real tool on an archive made here.

#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/three_ds_writer.h"

namespace {

using namespace three_ds;

// Puts the tool's path and the mesh subcommand in front of the caller's arguments, so each call
// names only the archive, the member and the meshes.
test_support::CommandResult inspect(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {INSPECT_PATH, "mesh"});
    return test_support::runProgram(arguments);
}

TEST(InspectMesh, PrintsCountsAndSumsPerNameAsTheShowKeepsThem)
{
    const Bytes box = object("box", {triMesh({vertexList({{1, 2, 3}, {4, 5, 6}, {-1, -2, -3}}),
                                              faceList({{0, 1, 2}, {2, 1, 0}}),
                                              mappingList({{0.25f, 0.5f}, {1, -1}, {0, 0.75f}})})});
    const auto bytes = test_support::buildStoredArchive({{"3ds/box.3ds", file({box, triangleObject("Tri")})}});
    const test_support::TempFolder folder;
    const std::filesystem::path archive = folder.write("box.rar", bytes);

    // z and v negated on reading; names matched ignoring case, printed as asked.
    const test_support::CommandResult run = inspect({archive.string(), "3ds/box.3ds", "Box", "Tri", "Nothing"});
    EXPECT_EQ(run.status, 0);
    // Worked sums for Box: sx 1+4-1=4, sy 2+5-2=5, sz -(3+6-3)=-6, su 0.25+1+0=1.25, sv
    // -(0.5-1+0.75)=-0.25, and si is the six face indices 0+1+2+2+1+0=6; Tri gives sx 1, sy 1 and
    // si 0+1+2=3.
    EXPECT_EQ(run.out, "Box vertices 3 faces 2 sx 4.000000 sy 5.000000 sz -6.000000 su 1.250000 sv -0.250000 si 6\n"
                       "Tri vertices 3 faces 1 sx 1.000000 sy 1.000000 sz 0.000000 su 0.000000 sv 0.000000 si 3\n"
                       "Nothing no mesh\n");

    // A member absent from the archive ends with status 1 and prints nothing, not even the
    // per-name lines.
    const test_support::CommandResult missing = inspect({archive.string(), "3ds/other.3ds", "Box"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(inspect({archive.string(), "3ds/box.3ds"}).status, 2); // no name
}

} // namespace
