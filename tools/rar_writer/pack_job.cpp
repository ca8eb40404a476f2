#include "tools/rar_writer/pack_job.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

#include "archive/format.h"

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

bool readWholeFile(const fs::path& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (!in || ec) {
        error = "cannot read " + path.string();
        return false;
    }
    if (size > ArchiveWriter::kMaxMemberSize) {
        error = path.string() + " is larger than 256 MiB, the most the archive reader takes";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        error = "cannot read " + path.string();
        return false;
    }
    // The file may have grown since its size was taken; the member holds what was read.
    return true;
}

} // namespace

bool collectPackInputs(const std::vector<std::string>& roots, const fs::path& exclude,
                       std::vector<PackInput>& inputs, std::string& error, bool followLinks,
                       std::vector<std::string>* skippedLinks)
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
            skippedLinks->push_back("skipped the link " + link.string() + ": " + why);
    };
    for (const std::string& root : roots) {
        std::error_code ec;
        const fs::file_status status = fs::status(root, ec);
        if (ec || !fs::exists(status)) {
            error = "cannot find " + root;
            return false;
        }
        if (fs::is_regular_file(status)) {
            inputs.push_back({fs::path(root).filename().generic_string(), root});
            continue;
        }
        if (!fs::is_directory(status)) {
            error = root + " is neither a file nor a folder";
            return false;
        }
        // Without a trailing separator, so that names come out relative to it.
        fs::path base = fs::path(root).lexically_normal();
        if (!base.has_filename() && base.has_relative_path())
            base = base.parent_path();
        fs::recursive_directory_iterator it(base, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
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
            } else if (!it->is_regular_file(typeError)) {
                continue;
            }
            std::error_code same;
            if (!exclude.empty() && fs::equivalent(it->path(), exclude, same))
                continue;
            // Named lexically: resolving links here would name a link after its target.
            inputs.push_back({it->path().lexically_relative(base).generic_string(), it->path()});
        }
        if (ec) {
            error = "cannot list " + root + ": " + ec.message();
            return false;
        }
    }
    std::sort(inputs.begin(), inputs.end(), [](const PackInput& a, const PackInput& b) { return a.name < b.name; });
    std::map<std::string, std::string> seen;
    for (const PackInput& input : inputs) {
        if (input.name.size() > ArchiveWriter::kMaxNameLength) {
            error = "the name " + input.name + " is longer than " +
                    std::to_string(ArchiveWriter::kMaxNameLength) + " bytes";
            return false;
        }
        auto [where, fresh] = seen.emplace(matchKey(input.name), input.name);
        if (!fresh) {
            error = "the names " + where->second + " and " + input.name +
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
    FILE* out = std::fopen(temporary.string().c_str(), "wb");
    if (!out) {
        error = "cannot create " + temporary.string();
        return false;
    }
    auto fail = [&](const std::string& message) {
        std::fclose(out);
        std::error_code ignored;
        fs::remove(temporary, ignored);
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
        return fail("cannot write " + temporary.string());
    std::vector<uint8_t> bytes;
    for (const PackInput* next : order) {
        const PackInput& input = *next;
        std::string readError;
        if (!readWholeFile(input.path, bytes, readError))
            return fail(readError);
        if (!write(writer.memberBlock(input.name, bytes.data(), bytes.size())))
            return fail("cannot write " + temporary.string());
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
        error = "cannot write " + temporary.string();
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, outputPath, ec);
    if (ec) {
        fs::remove(temporary, ec);
        error = "cannot move the archive into place at " + outputPath.string();
        return false;
    }
    return true;
}
