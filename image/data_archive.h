#pragma once
// The show's data archive: its pictures and 3DS meshes are members of it.

// Relative to the working directory. Tools and tests name another archive.
inline constexpr const char* kDataArchivePath = "megadata.rar";

// The password every extraction of the show's pictures and meshes passes:
// always empty, so nothing is deciphered.
inline constexpr char kDataArchivePassword[] = "";
