// The 3DS reader over files built in memory: what it keeps, which object it
// takes, and how damaged files end.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scene/mesh.h"
#include "scene/model.h"
#include "tests/support/three_ds_writer.h"

namespace {

using namespace three_ds;

// Loads the names from the bytes; the model's meshes go with it.
struct Loaded {
    // Owns the loaded meshes, so references returned by mesh() last as long as the Loaded object.
    Model model;

    Loaded(const Bytes& bytes, std::vector<const char*> names)
    {
        model.loadFromMemory(bytes.data(), uint32_t(bytes.size()), names);
    }
    size_t count() const { return model.meshes.size(); }
    // at() throws on an index past the loaded meshes, so a short load fails the test instead of
    // reading out of range.
    Mesh& mesh(size_t i = 0) { return *model.meshes.at(i); }
};

// Moves the first loaded mesh into keep, because the local Model and its meshes end with this
// call; returns null when nothing loaded.
Mesh* loadOne(const Bytes& bytes, const char* name, std::unique_ptr<Mesh>& keep)
{
    Model model;
    // A one-element list of names built from the address of the single pointer.
    model.loadFromMemory(bytes.data(), uint32_t(bytes.size()), {&name, 1});
    keep = model.meshes.empty() ? nullptr : std::move(model.meshes[0]);
    return keep.get();
}

TEST(ThreeDsReader, NegatesZAndVAndKeepsFacesInFileOrder)
{
    const Bytes bytes = file({object("Box01", {triMesh({
                                                  vertexList({{1, 2, 3}, {4, 5, 6}, {-1, -2, -3}}),
                                                  faceList({{0, 1, 2}, {2, 1, 0}}),
                                                  mappingList({{0.25f, 0.5f}, {1, -1}, {0, 0.75f}}),
                                              })})});
    Loaded loaded(bytes, {"Box01"});
    ASSERT_EQ(loaded.count(), 1u);
    Mesh& mesh = loaded.mesh();
    ASSERT_EQ(mesh.vertexCount, 3u);
    ASSERT_EQ(mesh.faceCount, 2u);
    EXPECT_EQ(mesh.vertices[0].x, 1);
    EXPECT_EQ(mesh.vertices[0].y, 2);
    // Worked: (1,2,3) is read as (1,2,-3) and vertex 2's z of -3 becomes 3; likewise v 0.5 becomes
    // -0.5 and -1 becomes 1, while u is kept.
    EXPECT_EQ(mesh.vertices[0].z, -3);
    EXPECT_EQ(mesh.vertices[2].z, 3);
    EXPECT_EQ(mesh.texCoords[0].u, 0.25f);
    EXPECT_EQ(mesh.texCoords[0].v, -0.5f);
    EXPECT_EQ(mesh.texCoords[1].v, 1);
    EXPECT_EQ(mesh.faces[1].a, 2u);
    // Face (2,1,0) keeps its index order; no winding is reversed along with the negated z.
    EXPECT_EQ(mesh.faces[1].c, 0u);
    // A fresh mesh: unit scale, zero normals, no render flags.
    EXPECT_EQ(mesh.scale.y, 1);
    EXPECT_EQ(mesh.normals[1].z, 0);
    EXPECT_EQ(mesh.renderFlags, nullptr);
    EXPECT_TRUE(mesh.hasName("Box01"));
}

TEST(ThreeDsReader, TextureCoordinatesOnlyFromAFittingMappingListAfterTheVertices)
{
    const Bytes vertices = vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const Bytes faces = faceList({{0, 1, 2}});
    struct Case {
        const char* what;
        Bytes mesh;
        float v0; // vertex 0's v
        float u1; // vertex 1's u
        float v2; // vertex 2's v
    };
    // Read from the table: a mapping list is applied when it has no more pairs than vertices and
    // follows the vertex list, even after the faces; with fewer pairs the uncovered vertex 2 keeps
    // (0,0).
    const std::vector<Case> cases = {
        {"no mapping list", triMesh({vertices, faces}), 0, 0, 0},
        {"fewer pairs than vertices", triMesh({vertices, mappingList({{0.5f, 0.5f}, {0.75f, 0.25f}}), faces}), -0.5f,
         0.75f, 0},
        {"as many pairs as vertices", triMesh({vertices, faces, mappingList({{0, 0}, {0.5f, 0}, {0, 0.5f}})}), 0,
         0.5f, -0.5f},
        {"more pairs than vertices", triMesh({vertices, mappingList({{1, 1}, {1, 1}, {1, 1}, {1, 1}}), faces}), 0, 0,
         0},
        {"before the vertex list", triMesh({mappingList({{1, 1}, {1, 1}, {1, 1}}), vertices, faces}), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Mesh> keep;
        Mesh* mesh = loadOne(file({object("Tri", {c.mesh})}), "Tri", keep);
        ASSERT_NE(mesh, nullptr); // an ignored list is stepped over, the faces after it still read
        EXPECT_EQ(mesh->faceCount, 1u);
        EXPECT_EQ(mesh->texCoords[0].v, c.v0);
        EXPECT_EQ(mesh->texCoords[1].u, c.u1);
        EXPECT_EQ(mesh->texCoords[2].v, c.v2);
    }
}

TEST(ThreeDsReader, ChunksNestedInTheFaceListAndUnknownChunksAreSkipped)
{
    const Bytes material = chunk(0x4130, {Bytes{'M', 'a', 't', 0, 1, 0, 0, 0}});
    const Bytes smoothing = chunk(0x4150, {Bytes{1, 0, 0, 0}});
    // Every chunk here that is not the editor, an object, the triangle mesh, its vertex list or
    // its face list has to be stepped over by its length, including the chunks nested after the
    // face records.
    const Bytes bytes =
        file({chunk(0x0100, {Bytes{0, 0, 128, 63}}), // a top-level value inside the editor chunk
              object("Light01", {chunk(0x4600, {Bytes(12, 0)})}),
              object("Tri", {chunk(0x4700, {Bytes(8, 1)}),
                             triMesh({chunk(0x4160, {Bytes(48, 0xFF)}), vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                      faceList({{0, 1, 2}}, join({material, smoothing}))})})},
             chunk(0x0002, {Bytes{3, 0, 0, 0}}));
    std::unique_ptr<Mesh> keep;
    Mesh* mesh = loadOne(bytes, "Tri", keep);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3u);
    EXPECT_EQ(mesh->faceCount, 1u);
}

TEST(ThreeDsReader, NamesMatchIgnoringCaseAndTheMeshCarriesTheCallersSpelling)
{
    struct Case {
        const char* stored;
        const char* requested;
    };
    for (const Case& c : {Case{"sphere01", "Sphere01"}, Case{"Sphere01", "sphere01"}, Case{"SPHERE01", "sphere01"}}) {
        SCOPED_TRACE(std::string(c.stored) + " asked as " + c.requested);
        // The stored spelling differs in case from the requested one each time; the mesh takes the
        // requested spelling, so find with that exact spelling succeeds.
        Loaded loaded(file({triangleObject(c.stored)}), {c.requested});
        ASSERT_EQ(loaded.count(), 1u);
        EXPECT_STREQ(loaded.mesh().name, c.requested);
        EXPECT_EQ(loaded.model.find(c.requested), &loaded.mesh());
    }
    // A differing digit, a prefix and a longer name: none of them loads.
    Loaded other(file({triangleObject("Sphere01")}), {"Sphere02", "Sphere0", "Sphere011"});
    EXPECT_EQ(other.count(), 0u);
}

TEST(ThreeDsReader, TheFirstObjectOfANameDecidesEvenWithoutAUsableMesh)
{
    // The first "Box" has a triangle mesh without faces: no mesh, although a
    // complete "Box" follows.
    const Bytes incomplete = object("Box", {triMesh({vertexList({{0, 0, 0}}), mappingList({{0, 0}})})});
    // The search stops at the first object named Box; its triangle mesh has no faces, so nothing
    // loads and the second Box is never taken.
    Loaded loaded(file({incomplete, triangleObject("Box")}), {"Box"});
    EXPECT_EQ(loaded.count(), 0u);

    // An object with no triangle mesh at all (a light, say) is passed over.
    const Bytes light = object("Box", {chunk(0x4600, {Bytes(12, 0)})});
    // The light named Box has no triangle mesh, so the search goes on to box, matched ignoring
    // case.
    Loaded second(file({light, triangleObject("box")}), {"Box"});
    EXPECT_EQ(second.count(), 1u);

    // A null name takes the first object with a triangle mesh, under its own name.
    Model model;
    const Bytes bytes = file({light, triangleObject("Cone07"), triangleObject("Cone08")});
    const char* anyName = nullptr;
    model.loadFromMemory(bytes.data(), uint32_t(bytes.size()), {&anyName, 1});
    ASSERT_EQ(model.meshes.size(), 1u);
    // The mesh keeps the stored name because no requested spelling exists.
    EXPECT_STREQ(model.meshes[0]->name, "Cone07");
}

TEST(ThreeDsReader, MeshesFollowTheOrderOfTheNamesAndMissingNamesAddNothing)
{
    const Bytes bytes = file({triangleObject("Cylinder01"), triangleObject("Cylinder02"), triangleObject("Cylinder03")});
    // Each name is searched on its own: Cylinder03 is read twice into separate meshes and Nothing
    // adds no entry, so four names give three meshes.
    Loaded loaded(bytes, {"Cylinder03", "Nothing", "Cylinder01", "Cylinder03"});
    ASSERT_EQ(loaded.count(), 3u);
    EXPECT_STREQ(loaded.mesh(0).name, "Cylinder03");
    EXPECT_STREQ(loaded.mesh(1).name, "Cylinder01");
    EXPECT_STREQ(loaded.mesh(2).name, "Cylinder03");
    EXPECT_NE(&loaded.mesh(0), &loaded.mesh(2)); // read twice, two meshes
    EXPECT_EQ(loaded.model.find("Nothing"), nullptr);

    Loaded none(bytes, {});
    EXPECT_EQ(none.count(), 0u);
}

TEST(ThreeDsReader, LongObjectNamesAreMatchedOnTheirFirst64Characters)
{
    const std::string stored(70, 'a');
    const std::string first64(64, 'A');
    Loaded loaded(file({triangleObject(stored), triangleObject("After")}), {first64.c_str(), "After"});
    // Matching uses the first 64 characters ignoring case, so 64 'A' matches 70 'a'; After also
    // loads, which shows the reader moved past all 70 characters.
    ASSERT_EQ(loaded.count(), 2u); // the long name was read to its end
    EXPECT_EQ(std::string(loaded.mesh(0).name), first64);
}

TEST(ThreeDsReader, RefusesBadGeometry)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Bytes good = vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    struct Case {
        const char* what;
        Bytes mesh;
    };
    // Each case spoils the only mesh: an index equal to or above the vertex count, a missing list
    // on either side, or a non-finite coordinate; the reader then loads nothing for the name.
    const std::vector<Case> cases = {
        {"face index past the vertex list", triMesh({good, faceList({{0, 1, 3}})})},
        {"face index far past", triMesh({good, faceList({{0xFFFF, 1, 2}})})},
        {"faces but no vertices", triMesh({faceList({{0, 0, 0}})})},
        {"vertices but no faces", triMesh({good})},
        {"NaN vertex", triMesh({vertexList({{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}}), faceList({{0, 1, 2}})})},
        {"infinite vertex", triMesh({vertexList({{0, 0, 0}, {1, 0, 0}, {0, -inf, 0}}), faceList({{0, 1, 2}})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded(file({object("Bad", {c.mesh})}), {"Bad"});
        EXPECT_EQ(loaded.count(), 0u);
    }
    // Faces may all use the last vertex.
    Loaded edge(file({object("Edge", {triMesh({good, faceList({{2, 2, 2}})})})}), {"Edge"});
    // Index 2 is the vertex count minus one, the highest index accepted.
    EXPECT_EQ(edge.count(), 1u);
}

TEST(ThreeDsReader, AFirstChunkOtherThanTheMainChunkGivesNoMesh)
{
    Bytes bytes = file({triangleObject("Tri")});
    bytes[0] = 0x4E; // 0x4D4E
    // With the first chunk wrong even the null name, which takes any mesh, finds nothing.
    Loaded loaded(bytes, {"Tri", nullptr});
    EXPECT_EQ(loaded.count(), 0u);
    Loaded empty(Bytes{}, {"Tri"});
    EXPECT_EQ(empty.count(), 0u);
}

TEST(ThreeDsReader, EveryTruncationEndsCleanly)
{
    const Bytes whole = file({triangleObject("Tri")});
    // The face list is the last chunk: every cut loses part of it.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const Bytes part(whole.begin(), whole.begin() + cut);
        // Each prefix is tried with the name and with the null name, so neither may pick up a
        // partial object.
        Loaded loaded(part, {"Tri", nullptr});
        EXPECT_EQ(loaded.count(), 0u) << "cut at " << cut;
    }
    // Lengths claiming more than was delivered: what is there still reads.
    Bytes longer = withLength(whole, 0xFFFFFFF0u);
    Loaded loaded(longer, {"Tri"});
    EXPECT_EQ(loaded.count(), 1u);
}

TEST(ThreeDsReader, LengthsThatWouldNeverAdvanceOrWrapEndTheScan)
{
    const Bytes object1 = triangleObject("Tri");
    // Offsets of the chunks in file({object1}): main 0, editor 6, object 12,
    // trimesh 12 + 6 + 4 ("Tri\0") = 22, vertex list 28.
    struct Case {
        const char* what;
        size_t offset;
        uint32_t length;
        size_t meshes; // of "Tri", "Other" and any name
    };
    // An expected 2 means Tri by name plus the null name's pick of the first triangle mesh; Other
    // never matches. Lengths below the 6-byte header, too short for the name or leaving no room
    // give 0.
    const std::vector<Case> cases = {
        {"main chunk length 0", 0, 0, 0},
        {"main chunk length 5", 0, 5, 0},
        {"main chunk with no room for children", 0, 6, 0},
        {"editor chunk length 0", 6, 0, 0},
        {"object chunk length 3", 12, 3, 0},
        {"object chunk ending inside its name", 12, 6, 0},
        {"trimesh length 0", 22, 0, 0},
        {"vertex list length 1", 28, 1, 0},
        {"editor length wrapping past 4 GiB", 6, 0xFFFFFFFEu, 2},
        {"main length wrapping past 4 GiB", 0, 0xFFFFFFFFu, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = withLength(file({object1}), c.length, c.offset);
        Loaded loaded(bytes, {"Tri", "Other", nullptr});
        EXPECT_EQ(loaded.count(), c.meshes);
    }
    // A zero-length unknown chunk ahead of the object stops the search before it.
    const Bytes stuck = file({withLength(chunk(0x1234, Bytes{}), 0), object1});
    Loaded loaded(stuck, {"Tri"});
    EXPECT_EQ(loaded.count(), 0u);
}

} // namespace
