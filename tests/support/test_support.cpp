#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include "archive/crc32.h"
#include "archive/format.h"
#include "platform/files.h"

namespace test_support {

namespace {

void put(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The header check value: the low 16 bits of the CRC-32 of the header after its own two bytes.
void putHeader(Bytes& out, const Bytes& headerAfterCrc)
{
    put(out, ~crc32Update(0xFFFFFFFFu, headerAfterCrc.data(), headerAfterCrc.size()) & 0xFFFF, 2);
    out.insert(out.end(), headerAfterCrc.begin(), headerAfterCrc.end());
}

} // namespace

Bytes buildStoredArchive(const std::vector<std::pair<std::string, Bytes>>& members)
{
    using namespace archive_format;
    Bytes out(kMarker, kMarker + kMarkerSize);
    Bytes main;
    put(main, kMainBlock, 1);
    put(main, 0, 2); // flags: not solid
    put(main, main_header::kSize, 2);
    put(main, 0, 6); // reserved
    putHeader(out, main);
    for (const auto& [name, data] : members) {
        Bytes header;
        put(header, kMemberBlock, 1);
        put(header, kHasAddedData, 2);
        put(header, block_header::kSize + name.size(), 2);
        put(header, data.size(), 4); // packed size
        put(header, data.size(), 4); // unpacked size
        put(header, 2, 1);           // host system
        put(header, ~crc32Update(0xFFFFFFFFu, data.data(), data.size()), 4);
        put(header, 0, 4);    // time
        put(header, kMaxVersion, 1);
        put(header, kMethodStored, 1);
        put(header, name.size(), 2);
        put(header, 0x20, 4); // attributes
        header.insert(header.end(), name.begin(), name.end());
        putHeader(out, header);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

TempFolder::TempFolder()
{
    static int made = 0;
    std::string leaf = "show_test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        leaf = std::string(info->test_suite_name()) + "." + info->name();
    leaf += "." + std::to_string(getpid()) + "." + std::to_string(made++);
    for (char& c : leaf)
        if (c == '/')
            c = '_'; // parameterised names
    path_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(const std::string& name, const Bytes& bytes) const
{
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

std::filesystem::path testFilePath(const std::string& name)
{
    static std::unique_ptr<TempFolder> folder;
    static const ::testing::TestInfo* owner = nullptr;
    const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!folder || owner != running) {
        folder.reset(); // the previous test's files first
        folder = std::make_unique<TempFolder>();
        owner = running;
    }
    return *folder / name;
}

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
#ifdef _WIN32
    result.status = _pclose(pipe); // the exit code itself
#else
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return result;
}

Bytes readFileBytes(const std::filesystem::path& path)
{
    Bytes bytes;
    std::string reason;
    if (!platform::readWholeFile(path.string().c_str(), bytes, reason))
        ADD_FAILURE() << "cannot read " << path << ": " << reason;
    return bytes;
}

} // namespace test_support
