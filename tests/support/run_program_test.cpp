// runProgram, the way the tests start the real tools: arguments reach the
// program untouched, both outputs are collected in full, and what cannot
// start or does not exit normally is told apart from an exit status.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using test_support::CommandResult;
using test_support::RunOptions;
using test_support::runProgram;

TEST(RunProgram, PassesEveryArgumentAsItIs)
{
    const CommandResult r = runProgram(
        {"printf", "%s|", "a b", "x y's $z \xC3\xA9", "", "*", "$(false)", "`false`", "a;b", "-n", "\"q\"", "\\"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a b|x y's $z \xC3\xA9||*|$(false)|`false`|a;b|-n|\"q\"|\\|");
}

// More than a pipe holds on both streams, standard error first: a runner that
// read one stream to its end before the other would wait for ever.
TEST(RunProgram, CollectsBothStreamsInFull)
{
    const CommandResult r =
        runProgram({"sh", "-c", "head -c 300000 /dev/zero >&2; head -c 500000 /dev/zero; printf end; exit 3"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.size(), 500003u);
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "end");
    EXPECT_EQ(r.err.size(), 300000u);

    RunOptions merged;
    merged.mergeStderr = true;
    const CommandResult m = runProgram({"sh", "-c", "printf a; printf b >&2; printf c"}, merged);
    EXPECT_EQ(m.out, "abc");
    EXPECT_EQ(m.err, "");
}

TEST(RunProgram, InputFolderAndEnvironment)
{
    const test_support::TempFolder folder;
    const std::filesystem::path odd = folder / "x y's $z \xC3\xA9";
    std::filesystem::create_directories(odd);

    RunOptions options;
    options.workingDir = odd;
    options.environment = {"SHOW_RUN_PROGRAM_TEST=a b$c", "HOME=" + odd.string()};
    options.inputBytes = std::string(1000000, 'x');
    const CommandResult r =
        runProgram({"sh", "-c", "wc -c; pwd; printf '%s|%s' \"$SHOW_RUN_PROGRAM_TEST\" \"$HOME\""}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1000000\n" + odd.string() + "\na b$c|" + odd.string());

    // A program that never reads its input does not take this process down with it.
    options.inputBytes = std::string(1000000, 'y');
    EXPECT_EQ(runProgram({"true"}, options).status, 0);

    // Without input given, standard input is empty.
    EXPECT_EQ(runProgram({"wc", "-c"}).out, "0\n");
    RunOptions fromFile;
    fromFile.inputFile = folder.write("in.txt", {'1', '2', '3'});
    EXPECT_EQ(runProgram({"wc", "-c"}, fromFile).out, "3\n");
}

TEST(RunProgram, TellsWhatCouldNotStartOrEndedBySignal)
{
    const test_support::TempFolder folder;
    RunOptions missingFolder;
    missingFolder.workingDir = folder / "missing";
    RunOptions missingInput;
    missingInput.inputFile = folder / "missing.txt";
    struct Case {
        std::vector<std::string> argv;
        RunOptions options;
        const char* inErr;
    };
    const Case cases[] = {
        {{"show-no-such-program"}, {}, "cannot start show-no-such-program"},
        {{folder.write("plain.txt", {'x'}).string()}, {}, "cannot start"},
        {{"true"}, missingFolder, "working folder"},
        {{"true"}, missingInput, "standard input"},
        {{"sh", "-c", "kill -KILL $$"}, {}, "ended by signal 9"},
    };
    for (const Case& c : cases) {
        const CommandResult r = runProgram(c.argv, c.options);
        EXPECT_EQ(r.status, -1) << test_support::describe(c.argv);
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << test_support::describe(c.argv) << ": " << r.err;
    }
}

} // namespace
