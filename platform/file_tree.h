#pragma once
// File services for tools that read folders and write into folders they do
// not control: files opened only when they are the regular file that was
// listed, never through a symbolic link; files written into a folder only
// below it, never through a link found there; and the one temporary file in
// the making removed when an interrupt (Ctrl+C, SIGTERM, a closed terminal)
// ends the process. Part of platform_files, like files.h.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Which file a path names: device and inode (volume and file index on
// Windows). Two identities are equal only for the same file.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path, following a final symbolic link when
// followLink is set. False when there is nothing there.
bool fileIdentity(const char* path, bool followLink, FileIdentity& identity);

// Reads a whole file that was listed earlier with identity `listed`: opened
// without following a symbolic link in its last part and without blocking,
// then checked to be that same regular file. False with a short reason ("is
// not the file that was listed", "is a symbolic link", "is not a regular
// file", "is larger than N bytes", or the system's text) otherwise.
bool readListedFile(const char* path, const FileIdentity& listed, std::vector<uint8_t>& bytes, std::string& reason,
                    uint64_t maxBytes);

// The temporary file to remove if SIGINT, SIGTERM or SIGHUP (on Windows a
// console's Ctrl+C, Ctrl+Break or close) ends the process; "" for none. The
// process then ends as the signal would have ended it. A signal the process
// was started ignoring stays ignored.
void removeOnInterrupt(const std::string& path);

// A folder to write files into by names that came from elsewhere (an
// archive). Everything is reached from the folder down, one part at a time,
// never through a symbolic link, and only folders and regular files are
// written; a new file is written to a temporary name beside its place (a short
// one, so it fits wherever the final name fits), which is removed on an
// interrupt and takes the name only when every byte is written.
class OutputTree {
public:
    OutputTree();
    ~OutputTree();
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    // Opens the folder dir, making it (and the folders above it) when missing.
    // dir itself is the caller's choice and may be reached through a link.
    bool open(const std::string& dir, std::string& error);

    // What stopped a write: the first `depth` parts name the path in question
    // (for Link, NotFolder, NotFile, Exists), and systemText says why for Failed.
    struct Problem {
        enum Kind {
            None,
            Link,      // a symbolic link (or another kind of reparse point)
            NotFolder, // something other than a folder where a folder belongs
            NotFile,   // something other than a regular file where the file belongs
            Exists,    // the file is there and overwriting was not asked for
            Failed,    // the system refused: systemText
        } kind = None;
        size_t depth = 0;
        std::string systemText;
    };

    // Writes a file at dir/parts[0]/.../parts[n-1], making the folders on the
    // way. permissions: -1 for what a new file gets, else the bits (0777 at
    // most) to give it, less the process's file mode mask.
    bool writeFile(const std::vector<std::string>& parts, const uint8_t* data, size_t size, bool overwrite,
                   int permissions, Problem& problem);

    // Makes the folder dir/parts..., and those on the way. permissions as
    // above; they are given when finish() runs, so that the folder's own
    // entries can still be written until then.
    bool makeFolder(const std::vector<std::string>& parts, int permissions, Problem& problem);

    // Gives the folders made by makeFolder their permissions, deepest first.
    // False with the first folder that could not take them.
    bool finish(Problem& problem, std::vector<std::string>& parts);

private:
    struct State;
    State* state_;
};

} // namespace platform
