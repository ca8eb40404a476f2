/*
 * Turns raw member names into printable text, comparison keys and checked path parts for
 * extraction, and tells pack which names it refuses. The drive-prefix test is shared by extraction
 * and pack, so they agree on it.
 */
#include "archive/member_names.h"

#include "archive/format.h"

std::string printableName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

std::string showNameKey(const std::string& name)
{
    // With no NUL byte, find returns npos and the whole name is kept.
    std::string key = name.substr(0, name.find('\0'));
    for (char& c : key)
        c = static_cast<char>(archive_format::nameKeyByte(static_cast<uint8_t>(c)));
    return key;
}

namespace {

bool hasDrivePrefix(const std::string& name)
{
    // Any name whose second byte is ':' counts, such as "C:x".
    return name.size() >= 2 && name[1] == ':';
}

} // namespace

bool memberPathParts(const std::string& name, std::vector<std::string>& parts, std::string& reason)
{
    parts.clear();
    if (name.find('\0') != std::string::npos) {
        reason = "its name holds a NUL byte, which no file name can hold";
        return false;
    }
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
        reason = "its name is absolute and would land outside the folder";
        return false;
    }
    if (hasDrivePrefix(name)) {
        reason = "its name starts with a drive prefix and would land outside the folder";
        return false;
    }
    size_t begin = 0;
    // The <= lets a trailing separator yield one last empty part: for "a/b/", begin reaches 4,
    // that part is empty, and begin becomes 5, ending the loop.
    while (begin <= name.size()) {
        size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(begin, end - begin);
        if (part == "..") {
            reason = "its name climbs out of the folder with '..'";
            return false;
        }
        // So "./a//b" yields just "a" and "b".
        if (!part.empty() && part != ".")
            parts.push_back(part);
        begin = end + 1;
    }
    // Reached by names such as "." or "./".
    if (parts.empty()) {
        reason = "its name is empty";
        return false;
    }
    return true;
}

std::string packNameProblem(const std::string& name)
{
    if (name.find('\\') != std::string::npos)
        return "its name holds a '\\', which extract reads as a folder separator";
    if (hasDrivePrefix(name))
        return "its name starts with a drive prefix (\"" + name.substr(0, 2) + "\"), which extract refuses";
    // An empty result means pack takes the name.
    return "";
}
