// Everything the packer writes comes back byte for byte through the show's
// own archive reader, in every mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "archive/archive_reader.h"
#include "tests/packer/pack_modes.h"
#include "tests/packer/test_corpus.h"

namespace fs = std::filesystem;

namespace {

// Extracts one member; the returned flag is extractArchiveMember's result.
bool extract(const fs::path& archive, const std::string& name, const std::string& password,
             std::vector<uint8_t>& bytes)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    const int ok = extractArchiveMember(&data, &size, name.c_str(), archive.string().c_str(), password.c_str());
    bytes.assign(data, data + (ok ? size : 0));
    std::free(data);
    return ok == 1;
}

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class RoundTrip : public testing::TestWithParam<PackMode> {};

TEST_P(RoundTrip, EveryMemberComesBackByteForByte)
{
    const PackMode& mode = GetParam();
    const fs::path dir = freshTestDir(std::string("trip_") + mode.name);
    const std::vector<CorpusFile> corpus = makeCorpus();
    writeCorpus(dir / "in", corpus);
    const PackedCorpus packed = packFolder(dir / "in", dir / "out.rar", mode.settings);
    ASSERT_EQ(packed.members.size(), corpus.size());

    // Last member first: in a solid archive that unpacks every member before it.
    for (size_t i = corpus.size(); i-- > 0;) {
        const CorpusFile& file = corpus[i];
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(extract(packed.archive, file.name, mode.settings.password, bytes)) << file.name;
        EXPECT_TRUE(bytes == file.bytes) << file.name << ": " << bytes.size() << " bytes back, "
                                         << file.bytes.size() << " packed";
    }

    // What each member became: stored when asked or when nothing is gained
    // (outside solid archives),
    // audio mode for the TGA pixels, LZ for the rest.
    bool compressedBefore = false;
    for (size_t i = 0; i < packed.names.size(); ++i) {
        const std::string& name = packed.names[i];
        const ArchiveWriter::MemberInfo& m = packed.members[i];
        const auto file = std::find_if(corpus.begin(), corpus.end(), [&](const CorpusFile& f) { return f.name == name; });
        ASSERT_NE(file, corpus.end()) << name;
        // Solid streams compress every member with bytes, as other readers
        // take a stored member's bytes into the stream; they start with the
        // empty members.
        const bool incompressible = name.ends_with(".jpg") || file->bytes.size() <= 1;
        // The solid flag: on every member after the first, except on the
        // compressed member that starts the stream.
        if (mode.settings.solid) {
            EXPECT_EQ((m.flags & archive_format::kMemberSolid) != 0, m.stored ? i > 0 : compressedBefore) << name;
        }
        compressedBefore = compressedBefore || !m.stored;
        if (mode.settings.solid && i == 0) {
            EXPECT_TRUE(file->bytes.empty()) << name;
        }
        if (!mode.settings.password.empty()) {
            EXPECT_EQ(m.packedSize % 16, 0u) << name;
        }
        if (mode.settings.store || file->bytes.empty() || (incompressible && !mode.settings.solid)) {
            EXPECT_TRUE(m.stored) << name;
            continue;
        }
        EXPECT_FALSE(m.stored) << name;
        if (name.ends_with(".tga")) {
            EXPECT_TRUE(m.audio) << name;
            EXPECT_EQ(m.channels, name == "data/flare.tga" ? 4 : 3) << name;
        }
    }
}

class Password : public testing::TestWithParam<PackMode> {};

TEST_P(Password, WrongOrMissingPasswordFails)
{
    const PackMode& mode = GetParam();
    const fs::path dir = freshTestDir(std::string("trip_pw_") + mode.name);
    writeCorpus(dir / "in", {{"a.txt", makeText(5000, 1)}});
    const PackedCorpus packed = packFolder(dir / "in", dir / "out.rar", mode.settings);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(extract(packed.archive, "a.txt", mode.settings.password, bytes));
    EXPECT_FALSE(extract(packed.archive, "a.txt", mode.settings.password + "?", bytes));
    EXPECT_FALSE(extract(packed.archive, "a.txt", "", bytes));
}

auto modeName = [](const testing::TestParamInfo<PackMode>& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Modes, RoundTrip, testing::ValuesIn(allPackModes()), modeName);

std::vector<PackMode> encipheredModes()
{
    std::vector<PackMode> modes = allPackModes();
    std::erase_if(modes, [](const PackMode& m) { return m.settings.password.empty(); });
    return modes;
}
INSTANTIATE_TEST_SUITE_P(Enciphered, Password, testing::ValuesIn(encipheredModes()), modeName);

// The same files give the same archive, byte for byte, in every mode.
TEST(PackOutput, IsDeterministic)
{
    const fs::path dir = freshTestDir("deterministic");
    std::vector<CorpusFile> corpus = makeCorpus();
    std::erase_if(corpus, [](const CorpusFile& f) { return f.bytes.size() > (1u << 20); });
    writeCorpus(dir / "in", corpus);
    for (const PackMode& mode : allPackModes()) {
        packFolder(dir / "in", dir / "a.rar", mode.settings);
        packFolder(dir / "in", dir / "b.rar", mode.settings);
        EXPECT_TRUE(readFile(dir / "a.rar") == readFile(dir / "b.rar")) << mode.name;
    }
}

// Solid members that switch between audio mode, LZ and stored, with several
// table changes inside members: the reader follows every switch.
TEST(RoundTripSolid, ModeChangesAcrossMembers)
{
    const fs::path dir = freshTestDir("trip_solid_switch");
    std::vector<CorpusFile> files = makeModeSwitchCorpus();
    files.push_back({"g.bin", makeBinary(200000, 6)});
    files.push_back({"h.tga", makeTga(300, 200, 3, 7)});
    files.push_back({"i.bin", {1, 2}});
    writeCorpus(dir / "in", files);
    for (const char* password : {"", "pw"}) {
        PackSettings settings;
        settings.solid = true;
        settings.password = password;
        const PackedCorpus packed = packFolder(dir / "in", dir / "out.rar", settings);
        for (const CorpusFile& file : files) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(extract(packed.archive, file.name, password, bytes)) << file.name << " " << password;
            EXPECT_TRUE(bytes == file.bytes) << file.name;
        }
    }
}

} // namespace
