#pragma once
// Extracts one named member of a data archive (the 1.5/2.0 format: plain
// single-volume archives, normal or solid) into memory.
//
// Returns 1 with *data a malloc'd block of exactly the member's unpacked size
// (the caller frees it with free(); a zero-length member still gets a valid
// block) and *size that size. Returns 0 with *data = nullptr and *size = 0 on
// any failure; the reason goes to the debug log (debug_log.h), never to the viewer.
//
// memberName: as stored, compared ignoring ASCII case, with '\' and '/' alike
// ("3ds/torus.3ds" finds 3DS\TORUS.3DS). At most 259 bytes.
// archivePath: at most 255 bytes. password: nullptr or at most 255 bytes;
// empty means no deciphering.
//
// Every call works on its own ArchiveReader (file, window, unpacker, cipher),
// so calls share nothing but the debug log; members larger than
// archive_format::kMaxUnpackedSize are refused before anything is allocated.

#include <cstdint>

int extractArchiveMember(uint8_t** data, uint32_t* size, const char* memberName, const char* archivePath,
                         const char* password);

// Name comparison used by the walk: ASCII letters ignore case, '\' and '/'
// (and '_') are alike. Exposed for the tools.
bool memberNamesMatch(const char* wanted, const char* stored);
