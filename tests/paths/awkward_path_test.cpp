// The tools as a user runs them from a folder whose path holds a space, a
// quote, a dollar sign and a non-ASCII letter: the programs and the show's
// data are copied there (so the programs' own paths are awkward too) and every
// output is written to folders named the same way.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using test_support::CommandResult;

const std::string kAwkward = " x y's $z \xC3\xA9"; // ends in e acute, in UTF-8

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Relative path -> bytes of every regular file under root.
std::vector<std::pair<std::string, std::string>> tree(const fs::path& root)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files.emplace_back(e.path().lexically_relative(root).generic_string(), readAll(e.path()));
    std::sort(files.begin(), files.end());
    return files;
}

class AwkwardPath : public testing::Test {
protected:
    // root/bin holds the programs and root/run the data, as in a build folder.
    static void SetUpTestSuite()
    {
        root_ = fs::temp_directory_path() / ("show_paths_" + std::to_string(::getpid()) + kAwkward);
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "run");
        for (const char* program : {MEGADATA_PATH, INSPECT_PATH, CAPTURE_PATH})
            fs::copy_file(program, root_ / "bin" / fs::path(program).filename());
        for (const char* data : {"megadata.rar", "musik.mp3"})
            fs::copy_file(fs::path(SHOW_RUN_DIR) / data, root_ / "run" / data);
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A copied program, started in the given folder (the data folder by default).
    static CommandResult run(const std::string& program, const std::vector<std::string>& args, fs::path in = {})
    {
        std::vector<std::string> argv = {(root_ / "bin" / program).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return test_support::runProgram(argv, optionsIn(in.empty() ? root_ / "run" : in));
    }
    static test_support::RunOptions optionsIn(const fs::path& folder)
    {
        test_support::RunOptions options;
        options.workingDir = folder;
        // The GL driver keeps allocations to the end, which a sanitizer build's leak check would count.
        options.environment = {"ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"};
        return options;
    }

    static fs::path root_;
};

fs::path AwkwardPath::root_;

// Extract the show's archive, pack the tree again and test it: the tree is the
// one the build packed, and the archive comes out byte for byte the same.
TEST_F(AwkwardPath, MegadataExtractsPacksAndTests)
{
    const fs::path out = root_ / ("tree" + kAwkward);
    const fs::path archive = root_ / ("again" + kAwkward + ".rar");
    const CommandResult extracted = run("megadata", {"extract", (root_ / "run" / "megadata.rar").string(), "-o",
                                                     out.string(), "-q"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const auto expected = tree(fs::path(SHOW_ASSET_DIR) / "tree");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(tree(out) == expected) << "the extracted tree differs from the one the build packed";

    const CommandResult packed = run("megadata", {"pack", "--solid", "-o", archive.string(), out.string()});
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_NE(packed.out.find(archive.string() + ": " + std::to_string(expected.size()) + " files"),
              std::string::npos)
        << packed.out;
    EXPECT_TRUE(readAll(archive) == readAll(root_ / "run" / "megadata.rar"));

    const CommandResult tested = run("megadata", {"test", archive.string()});
    EXPECT_EQ(tested.status, 0) << tested.out << tested.err;
    EXPECT_NE(tested.out.find(std::to_string(expected.size()) + " passed, 0 failed\n"), std::string::npos)
        << tested.out;
}

// inspect reads the archive at an awkward path just as at the build's own.
TEST_F(AwkwardPath, InspectReadsTexturesAndMeshes)
{
    const std::string here = (root_ / "run" / "megadata.rar").string();
    const std::string build = fs::path(SHOW_RUN_DIR) / "megadata.rar";
    struct Case {
        std::vector<std::string> args; // after the archive
        const char* starts;
    };
    const Case cases[] = {
        {{"texture", "data/credits.tga"}, "512x512 RGBA "},
        {{"texture", "data/loader.jpg"}, "512x512 RGB "},
        {{"mesh", "3ds/torus.3ds", "Torus01"}, "Torus01 vertices "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test_support::describe(c.args));
        auto with = [&](const std::string& archive) {
            std::vector<std::string> args = c.args;
            args.insert(args.begin() + 1, archive);
            return args;
        };
        const CommandResult got = run("inspect", with(here));
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out.rfind(c.starts, 0), 0u) << got.out;
        std::vector<std::string> argv = with(build);
        argv.insert(argv.begin(), INSPECT_PATH);
        const CommandResult reference = test_support::runProgram(argv, optionsIn(SHOW_RUN_DIR));
        EXPECT_EQ(got.out, reference.out);
    }
}

// Frames as PNG files from the data folder, the same bytes as the build's own
// capture makes; and a video with the music, found beside the program
// (started from a folder without data), written through ffmpeg.
TEST_F(AwkwardPath, CaptureWritesFramesAndAVideo)
{
    const std::vector<std::string> range = {"--fps", "30", "--from", "0", "--to", "100", "--size", "160x120"};
    const fs::path frames = root_ / ("frames" + kAwkward);
    std::vector<std::string> args = range;
    args.insert(args.end(), {"--png", frames.string()});
    const CommandResult captured = run("capture", args);
    ASSERT_EQ(captured.status, 0) << captured.err;

    test_support::TempFolder ordinary;
    args = range;
    args.insert(args.end(), {"--png", (ordinary / "frames").string()});
    args.insert(args.begin(), CAPTURE_PATH);
    const CommandResult reference = test_support::runProgram(args, optionsIn(SHOW_RUN_DIR));
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto written = tree(frames);
    EXPECT_EQ(written.size(), 3u); // 0, 33 and 66 ms
    for (const auto& [name, bytes] : written)
        EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    EXPECT_TRUE(written == tree(ordinary / "frames")) << "the frames differ from the build's own capture";

    const fs::path video = root_ / ("clip" + kAwkward + ".mp4");
    args = {"--from", "0", "--to", "500", "--size", "160x120", "--mp4", video.string()};
    const CommandResult encoded = run("capture", args, root_);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    const CommandResult streams = test_support::runProgram(
        {"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", video.string()});
    EXPECT_EQ(streams.status, 0) << streams.err;
    EXPECT_EQ(streams.out, "video\naudio\n");
}

} // namespace
