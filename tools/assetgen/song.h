// The show's music as notes on a grid: 120 beats a minute, four rows a beat (a row is
// 1/8 s), 1376 rows = 172 s. Bars of 16 rows start at odd seconds (bar k covers
// 2k - 1 .. 2k + 1 s), so the scene changes at 17, 23, 51 and 61 s fall on downbeats
// and the piece loops mid-bar at 172 s straight back into its first second.
#pragma once

#include <vector>

namespace assetgen {

enum class Voice { Kick, Snare, ClosedHat, OpenHat, Crash, Bass, Pad, Pluck, Lead, Riser, Count };

struct SongNote {
    int row = 0;        // start row, 0..rows-1
    int length = 1;     // in rows; the sound may ring on after it (release)
    Voice voice = Voice::Kick;
    int key = 60;       // MIDI key number (60 = middle C, 69 = A 440 Hz)
    float velocity = 1; // 0..1
    int channel = 0;    // tracker channel the note is written to
};

struct Song {
    static constexpr int kRows = 1376;
    static constexpr int kRowsPerBeat = 4;
    static constexpr int kBpm = 120;
    static constexpr int kChannels = 12;
    std::vector<SongNote> notes; // sorted by row
    std::vector<int> jolts;      // rows on which the scenes should jolt (Z00 in the module)
};

Song composeSong();

// Seconds from the start of the piece to `row`.
inline double rowSeconds(double row) { return row * 60.0 / (Song::kBpm * Song::kRowsPerBeat); }

} // namespace assetgen
