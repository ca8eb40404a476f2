#include "tools/rar_writer/pack_job.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <system_error>

#include "archive/format.h"
#include "archive/member_names.h"
#include "platform/file_tree.h"

namespace fs = std::filesystem;

namespace {

// The reader matches names ignoring ASCII case, with '\', '/' and '_' alike;
// two members with the same key could never both be extracted.
std::string matchKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(archive_format::nameKeyByte(static_cast<uint8_t>(c)));
    return key;
}

bool readInput(const PackInput& input, std::vector<uint8_t>& bytes, std::string& error)
{
    std::string reason;
    if (!platform::readListedFile(input.path.string().c_str(), input.identity, bytes, reason,
                                  ArchiveWriter::kMaxMemberSize)) {
        error = "cannot read " + printableName(input.path.string()) + ": it " + reason;
        return false;
    }
    // The file may have grown since it was listed; the member holds what was read.
    return true;
}

// What kind of file that is neither a file, a folder nor a link is.
const char* specialKind(fs::file_type type)
{
    switch (type) {
    case fs::file_type::fifo: return "a FIFO (named pipe)";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block:
    case fs::file_type::character: return "a device node";
    default: return "not a regular file";
    }
}

} // namespace

bool collectPackInputs(const std::vector<std::string>& roots, const fs::path& exclude,
                       std::vector<PackInput>& inputs, std::string& error, bool followLinks,
                       std::vector<std::string>* skippedLinks, std::vector<std::string>* skippedOthers)
{
    inputs.clear();
    // Where the roots really are, to tell links that stay inside them.
    std::vector<fs::path> realRoots;
    for (const std::string& root : roots) {
        std::error_code ec;
        realRoots.push_back(fs::weakly_canonical(root, ec));
    }
    auto insideRoots = [&](const fs::path& real) {
        for (const fs::path& root : realRoots) {
            const fs::path rel = real.lexically_relative(root);
            if (!rel.empty() && *rel.begin() != "..")
                return true;
        }
        return false;
    };
    auto skip = [&](const fs::path& link, const std::string& why) {
        if (skippedLinks)
            skippedLinks->push_back("skipped the link " + printableName(link.string()) + ": " + why);
    };
    // The archive and its temporary file, when they are there to be met.
    std::vector<fs::path> excluded;
    if (!exclude.empty()) {
        fs::path part = exclude;
        part += ".part";
        excluded = {exclude, part};
    }
    auto isExcluded = [&](const fs::path& path) {
        for (const fs::path& x : excluded) {
            std::error_code same;
            if (fs::equivalent(path, x, same))
                return true;
        }
        return false;
    };
    // Takes a file with the identity of what is there now (through the link
    // for a followed one); false when it is gone already.
    auto take = [&](const std::string& name, const fs::path& path, bool followLink) {
        PackInput input{name, path, {}};
        if (!platform::fileIdentity(path.string().c_str(), followLink, input.identity))
            return false;
        inputs.push_back(input);
        return true;
    };
    for (const std::string& root : roots) {
        std::error_code ec;
        const fs::file_status status = fs::status(root, ec);
        if (ec || !fs::exists(status)) {
            error = "cannot find " + printableName(root);
            return false;
        }
        if (fs::is_regular_file(status)) {
            if (!isExcluded(root) && !take(fs::path(root).filename().generic_string(), root, true)) {
                error = "cannot find " + printableName(root);
                return false;
            }
            continue;
        }
        if (!fs::is_directory(status)) {
            error = printableName(root) + " is neither a file nor a folder";
            return false;
        }
        // Without a trailing separator, so that names come out relative to it.
        fs::path base = fs::path(root).lexically_normal();
        if (!base.has_filename() && base.has_relative_path())
            base = base.parent_path();
        fs::recursive_directory_iterator it(base, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            fs::path readFrom = it->path();
            if (it->is_symlink(typeError)) {
                // The iterator never descends through a link to a folder.
                if (!followLinks) {
                    skip(it->path(), "links are packed only with --follow-links");
                    continue;
                }
                const fs::path real = fs::canonical(it->path(), typeError);
                if (typeError) {
                    skip(it->path(), "it names nothing");
                    continue;
                }
                if (!insideRoots(real)) {
                    skip(it->path(), "it points outside the folders being packed");
                    continue;
                }
                if (!fs::is_regular_file(real, typeError)) {
                    skip(it->path(), "it does not name a file");
                    continue;
                }
                // Read from where it leads, which holds no link to follow.
                readFrom = real;
            } else if (!it->is_regular_file(typeError)) {
                const fs::file_type type = it->symlink_status(typeError).type();
                if (type != fs::file_type::directory && type != fs::file_type::not_found && skippedOthers)
                    skippedOthers->push_back("skipped " + printableName(it->path().string()) + ": it is " +
                                             specialKind(type) + ", not a regular file");
                continue;
            }
            if (isExcluded(it->path()))
                continue;
            // Named lexically: resolving links here would name a link after its target.
            take(it->path().lexically_relative(base).generic_string(), readFrom, false);
        }
        if (ec) {
            error = "cannot list " + printableName(root) + ": " + ec.message();
            return false;
        }
    }
    std::sort(inputs.begin(), inputs.end(), [](const PackInput& a, const PackInput& b) { return a.name < b.name; });
    // Names that would come back out of extract as another path: one line each.
    std::string refused;
    for (const PackInput& input : inputs) {
        const std::string problem = packNameProblem(input.name);
        if (!problem.empty())
            refused += (refused.empty() ? "" : "\n") + std::string("cannot pack ") +
                       printableName(input.path.string()) + ": " + problem;
    }
    if (!refused.empty()) {
        error = refused;
        return false;
    }
    std::map<std::string, std::string> seen;
    for (const PackInput& input : inputs) {
        if (input.name.size() > ArchiveWriter::kMaxNameLength) {
            error = "the name " + printableName(input.name) + " is longer than " +
                    std::to_string(ArchiveWriter::kMaxNameLength) + " bytes";
            return false;
        }
        auto [where, fresh] = seen.emplace(matchKey(input.name), input.name);
        if (!fresh) {
            error = "the names " + printableName(where->second) + " and " + printableName(input.name) +
                    " would be the same member (case, '/', '\\' and '_' do not count)";
            return false;
        }
    }
    return true;
}

bool writeArchiveFile(const std::vector<PackInput>& inputs, const PackSettings& settings, const fs::path& outputPath,
                      PackSummary& summary, std::string& error, const PackProgress& progress)
{
    summary = PackSummary{};
    if (settings.password.size() > ArchiveWriter::kMaxPasswordLength) {
        error = "the password is longer than " + std::to_string(ArchiveWriter::kMaxPasswordLength) + " bytes";
        return false;
    }
    fs::path temporary = outputPath;
    temporary += ".part";
    // One left by an interrupted pack goes first (a link there goes as a
    // link: nothing is written through it).
    std::error_code stale;
    fs::remove(temporary, stale);
    // Armed before the file exists, so no interrupt falls in between.
    platform::removeOnInterrupt(temporary.string());
    FILE* out = std::fopen(temporary.string().c_str(), "wb");
    if (!out) {
        platform::removeOnInterrupt("");
        error = "cannot create " + printableName(temporary.string());
        return false;
    }
    auto fail = [&](const std::string& message) {
        std::fclose(out);
        std::error_code ignored;
        fs::remove(temporary, ignored);
        platform::removeOnInterrupt("");
        error = message;
        return false;
    };
    auto write = [&](const std::vector<uint8_t>& bytes) {
        summary.archiveBytes += bytes.size();
        return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    };

    // A solid archive takes its empty members first: an empty stored member
    // between compressed ones makes lsar lose its way in the solid stream.
    std::vector<const PackInput*> order;
    for (const PackInput& input : inputs)
        order.push_back(&input);
    if (settings.solid)
        std::stable_partition(order.begin(), order.end(), [](const PackInput* input) {
            std::error_code ec;
            return fs::file_size(input->path, ec) == 0 && !ec;
        });

    ArchiveWriter writer(settings);
    if (!write(writer.archiveStart()))
        return fail("cannot write " + printableName(temporary.string()));
    std::vector<uint8_t> bytes;
    for (const PackInput* next : order) {
        const PackInput& input = *next;
        std::string readError;
        if (!readInput(input, bytes, readError))
            return fail(readError);
        if (!write(writer.memberBlock(input.name, bytes.data(), bytes.size())))
            return fail("cannot write " + printableName(temporary.string()));
        ++summary.files;
        summary.inputBytes += bytes.size();
        summary.storedMembers += writer.lastMember().stored;
        summary.audioMembers += writer.lastMember().audio;
        if (progress)
            progress(input, writer.lastMember(), summary.files, summary.inputBytes);
    }
    if (std::fclose(out) != 0) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        platform::removeOnInterrupt("");
        error = "cannot write " + printableName(temporary.string());
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, outputPath, ec);
    if (ec)
        fs::remove(temporary, ec);
    platform::removeOnInterrupt("");
    if (ec) {
        error = "cannot move the archive into place at " + printableName(outputPath.string());
        return false;
    }
    return true;
}
