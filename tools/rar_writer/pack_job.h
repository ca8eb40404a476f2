#pragma once
// A whole pack: which files go in under which names, and writing them into an
// archive file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_tree.h"
#include "tools/rar_writer/archive_writer.h"

struct PackInput {
    std::string name;            // member name: path relative to its root, forward slashes
    std::filesystem::path path;  // where the bytes are read from
    // The file as it was listed: the bytes are read only from that same
    // regular file, never through a link put in its place since.
    platform::FileIdentity identity;
};

// Every regular file under each root (a root that is a file stands for
// itself, named by its file name), sorted by member name. The archive being
// written (`exclude`) and its temporary file (`exclude` + ".part") are left
// out. Fails with a message on an unreadable root, a name the reader cannot
// tell from another one (case and '\', '/', '_' do not count), a name longer
// than the reader takes, or names that would come back out of extract as
// another path (a '\' in a file's name, a drive prefix): one line each, the
// lines separated by '\n'.
//
// A symbolic link under a root is never followed out of the roots: with
// followLinks, one that names a regular file inside a root is packed as that
// file under the link's own name; every other link is left out, with one line
// saying why added to skippedLinks (when given). FIFOs, sockets and device
// nodes are left out with one line each in skippedOthers (when given).
bool collectPackInputs(const std::vector<std::string>& roots, const std::filesystem::path& exclude,
                       std::vector<PackInput>& inputs, std::string& error, bool followLinks = false,
                       std::vector<std::string>* skippedLinks = nullptr,
                       std::vector<std::string>* skippedOthers = nullptr);

struct PackSummary {
    size_t files = 0;
    uint64_t inputBytes = 0;
    uint64_t archiveBytes = 0;
    size_t storedMembers = 0;
    size_t audioMembers = 0;
};

// Called after each member with the member, how it went in, and the members
// and input bytes done so far.
using PackProgress = std::function<void(const PackInput& input, const ArchiveWriter::MemberInfo& member,
                                        size_t membersDone, uint64_t bytesDone)>;

// Writes the members in the order given, except that a solid archive takes
// its empty files first. Writes the archive to a temporary file next to outputPath and moves it into
// place only when complete, so a failed pack never leaves a partial archive; an interrupt
// (SIGINT, SIGTERM, SIGHUP) removes the temporary file too. Each file is read only when it is
// still the regular file that was listed (inputs' identity).
bool writeArchiveFile(const std::vector<PackInput>& inputs, const PackSettings& settings,
                      const std::filesystem::path& outputPath, PackSummary& summary, std::string& error,
                      const PackProgress& progress = {});
