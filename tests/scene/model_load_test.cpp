// Model::load through the real archive reader: members of "megadata.rar" in
// the working directory, as the effects load them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "image/data_archive.h"
#include "scene/mesh.h"
#include "scene/model.h"
#include "tests/support/test_support.h"
#include "tests/support/three_ds_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace three_ds;

// Runs the test in a folder of its own that holds the data archive.
class ModelLoad : public ::testing::Test {
protected:
    // Model::load reads kDataArchivePath from the working directory, so each test moves into its
    // own temporary folder; TearDown moves back before the folder member is destroyed.
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(folder.path());
    }
    void TearDown() override { fs::current_path(previous); }
    static void writeArchive(const fs::path& path, const test_support::Bytes& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the archive is complete
        // on disk before any load reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    fs::path previous;
    test_support::TempFolder folder;
};

TEST_F(ModelLoad, ReadsTheNamedObjectsOfAMember)
{
    const Bytes twist = file({triangleObject("Cylinder01"), triangleObject("Cylinder02"), triangleObject("Cylinder03")});
    // The member is stored with a backslash and after an unrelated member, yet the load below asks
    // for 3ds/twist.3ds and finds it.
    writeArchive(kDataArchivePath, test_support::buildStoredArchive({{"data/other.jpg", Bytes(100, 7)}, {"3ds\\twist.3ds", twist}}));

    Model model;
    model.load("3ds/twist.3ds", {"Cylinder01", "Cylinder02", "Cylinder03"});
    ASSERT_EQ(model.meshes.size(), 3u);
    EXPECT_EQ(model.find("Cylinder02"), model.meshes[1].get());
    // Vertex 2 of triangleObject is (0,1,0); only z is negated on reading, so y stays 1.
    EXPECT_EQ(model.meshes[2]->vertices[2].y, 1);

    // A name without a mesh adds nothing; the other names still load.
    Model partial;
    partial.load("3ds/twist.3ds", {"Cylinder09", "Cylinder03"});
    ASSERT_EQ(partial.meshes.size(), 1u);
    EXPECT_TRUE(partial.meshes[0]->hasName("Cylinder03"));
    EXPECT_EQ(partial.find("Cylinder09"), nullptr);
}

TEST_F(ModelLoad, AMemberThatCannotBeExtractedLeavesTheModelUnchanged)
{
    const Bytes box = file({triangleObject("Box")});
    test_support::Bytes archive = test_support::buildStoredArchive({{"3ds/box.3ds", box}});
    writeArchive(kDataArchivePath, archive);

    Model missing;
    missing.load("3ds/none.3ds", {"Box"});
    EXPECT_TRUE(missing.meshes.empty());

    // The box member is the archive's only and last one, so the archive's final byte is the last
    // byte of its data.
    archive.back() ^= 0xFF; // the member's CRC no longer holds
    writeArchive(kDataArchivePath, archive);
    Model damaged;
    damaged.load("3ds/box.3ds", {"Box"});
    EXPECT_TRUE(damaged.meshes.empty());

    fs::remove(kDataArchivePath);
    Model noArchive;
    noArchive.load("3ds/box.3ds", {"Box"});
    EXPECT_TRUE(noArchive.meshes.empty());
}

TEST_F(ModelLoad, OtherArchivesByPath)
{
    writeArchive("other.rar", test_support::buildStoredArchive({{"3DS/BOX.3DS", file({triangleObject("Box")})}}));
    Model model;
    const char* names[] = {"Box"};
    // The member is stored as 3DS/BOX.3DS, so the requested path is matched ignoring case.
    model.loadFromArchive("other.rar", "3ds/box.3ds", names);
    EXPECT_EQ(model.meshes.size(), 1u);
}

} // namespace
