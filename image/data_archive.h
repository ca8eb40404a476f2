#pragma once
// Where the textures' pictures come from: members of the show's data archive.

// Relative to the working directory. Tools and tests name another archive.
inline constexpr const char* kDataArchivePath = "megadata.rar";

// The password every extraction passes: always empty, so nothing is deciphered.
inline constexpr char kDataArchivePassword[] = "";
