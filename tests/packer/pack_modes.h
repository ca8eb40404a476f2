/*
 * Lists the ten pack settings the parameterized tests run under, and packs a folder while
 * recording each member through the writer's per-member callback. allPackModes builds the
 * PackSettings values. packFolder takes one of them, collects the inputs under a root, hands them
 * to writeArchiveFile, and throws on either failure so a test stops at the first error.
 */
#pragma once
// The packing modes every test runs through, and a helper that packs the test
// corpus in one of them.

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/rar_writer/pack_job.h"

struct PackMode {
    const char* name;
    PackSettings settings;
};

// googletest prints a parameter with PrintTo when one is found, so test names and failure messages
// show the mode's name rather than the struct's raw bytes.
inline void PrintTo(const PackMode& mode, std::ostream* out) { *out << mode.name; }

inline std::vector<PackMode> allPackModes()
{
    // Builds one row per call so the table below stays one line per mode; any PackSettings field
    // not set here keeps its default.
    auto mode = [](const char* name, bool solid, bool store, int level, const char* password) {
        PackSettings s;
        s.solid = solid;
        s.store = store;
        s.level = level;
        s.password = password;
        return PackMode{name, s};
    };
    return {
        mode("stored", false, true, 3, ""),
        mode("fast", false, false, 1, ""),
        mode("normal", false, false, 3, ""),
        mode("best", false, false, 5, ""),
        mode("solid", true, false, 3, ""),
        mode("solid_best", true, false, 5, ""),
        mode("solid_stored", true, true, 3, ""),
        mode("encrypted", false, false, 3, "Brindle vox 7"),
        mode("encrypted_stored", false, true, 3, "x"),
        mode("solid_encrypted", true, false, 4, "password with an odd length"),
    };
}

struct PackedCorpus {
    std::filesystem::path archive;
    std::vector<std::string> names;                 // in archive order
    std::vector<ArchiveWriter::MemberInfo> members; // in archive order
    PackSummary summary;
};

// Packs every file under root into archive with the mode's settings.
inline PackedCorpus packFolder(const std::filesystem::path& root, const std::filesystem::path& archive,
                               const PackSettings& settings)
{
    PackedCorpus packed;
    packed.archive = archive;
    std::vector<PackInput> inputs;
    std::string error;
    if (!collectPackInputs({root.string()}, archive, inputs, error))
        throw std::runtime_error(error);
    // Pushes names and members in pairs, so index i in both vectors describes the same member; the
    // trailing size_t and uint64_t arguments are ignored.
    auto record = [&](const PackInput& input, const ArchiveWriter::MemberInfo& member, size_t, uint64_t) {
        packed.names.push_back(input.name);
        packed.members.push_back(member);
    };
    if (!writeArchiveFile(inputs, settings, archive, packed.summary, error, record))
        throw std::runtime_error(error);
    return packed;
}
