#pragma once
// Member names as the tools meet them in archives they did not make: shown in
// one printable form, compared the way the show's reader compares them, and
// turned into a path inside an output folder only when that is safe. The pack
// side keeps to the same rules, so that what pack writes comes back out of
// extract as the same tree.

#include <string>
#include <vector>

// A name made fit for a one-line message: control bytes (a NUL, a line break,
// an escape) become '?', so they can neither break the line nor reach the
// terminal. Every name and path a tool prints goes through this.
std::string printableName(const std::string& name);

// The name as the show's reader compares it: cut at its first NUL byte (the
// reader keeps names as C strings), ASCII case folded, '\', '/' and '_' alike.
// Two members with the same key: the show only ever finds the first.
std::string showNameKey(const std::string& name);

// The folders and the file name that a member's name stands for: split at '/'
// and '\', with empty and '.' parts dropped. False, with the reason as one
// sentence, for a name that cannot become a file inside the output folder (a
// NUL byte, an absolute name, a drive prefix, a '..' part, nothing left).
bool memberPathParts(const std::string& name, std::vector<std::string>& parts, std::string& reason);

// Why pack refuses a file's member name (forward slashes between its
// folders), or "" when it takes it: a '\' in a file's own name, or a drive
// prefix such as "C:", would come back out of extract as another path.
std::string packNameProblem(const std::string& name);
