/*
 * Composes the looping piece as a list of notes. partAt maps a time in seconds to a section, and
 * one pass over every row of the grid decides, from the section and the step within the bar, which
 * drum, bass, pad, pluck, lead and riser notes start there, reading chords from kChords and
 * melodies from the two phrase tables. A second pass collects the jolt rows, and the notes are
 * then ordered by row. The grid is walked from row 8 so that bars begin on odd seconds, and rows
 * past the end wrap to the start through the add helper.
 */
#include "tools/assetgen/song.h"

#include <algorithm>

namespace assetgen {

namespace {

// Sections by start second. Scene windows: spiral 0-17, box-sphere 17-25, hair 23-32,
// twist 30-39, beam 38-46, blob 44-53, torus 51-61; after 61 s only the flashes.
enum class Part { Intro, Drop, Build, Break, Heavy, Blob, Torus, Calm, Groove, Lift, Peak, Outro };

// The checks run in ascending order, so each bound is the end of the section named on its line.
// The first test sends the wrapped rows (under one second) to Outro, the same section that runs
// from 157 s on.
Part partAt(double s)
{
    if (s < 1) return Part::Outro;   // the tail of the last bar, heard again after the loop
    if (s < 17) return Part::Intro;
    if (s < 23) return Part::Drop;
    if (s < 30) return Part::Build;
    if (s < 38) return Part::Break;
    if (s < 44) return Part::Heavy;
    if (s < 51) return Part::Blob;
    if (s < 61) return Part::Torus;
    if (s < 77) return Part::Calm;
    if (s < 109) return Part::Groove;
    if (s < 125) return Part::Lift;
    if (s < 157) return Part::Peak;
    return Part::Outro;
}

// A minor: Am F C G, one chord a bar. Chord tones (three voices) and bass root.
struct Chord {
    // MIDI keys of the three pad voices; tones[0] is also the lowest arpeggio note and, an octave
    // up, its highest.
    int tones[3];
    int root;
};
// Indexed by (bar - 1) % 4, so bar 1 (1-3 s) plays A minor and the cycle repeats every eight
// seconds.
const Chord kChords[4] = {
    {{57, 60, 64}, 45}, // A minor
    {{57, 60, 65}, 41}, // F major
    {{55, 60, 64}, 48}, // C major
    {{55, 59, 62}, 43}, // G major
};

// step is the sixteenth within a four-bar phrase (0..63), key a MIDI key, length in rows.
struct MelodyNote {
    int step, key, length;
};
// Two four-bar phrases over the progression.
const MelodyNote kPhraseA[] = {
    {0, 76, 4},  {4, 81, 2},  {6, 79, 2},  {8, 76, 4},  {12, 74, 2}, {14, 72, 2}, {16, 72, 4}, {20, 69, 4},
    {24, 72, 2}, {26, 74, 2}, {28, 76, 4}, {32, 79, 4}, {36, 76, 2}, {38, 79, 2}, {40, 81, 4}, {44, 79, 2},
    {46, 76, 2}, {48, 74, 6}, {54, 71, 2}, {56, 74, 4}, {60, 67, 4},
};
const MelodyNote kPhraseB[] = {
    {0, 81, 3},  {3, 79, 3},  {6, 76, 2},  {8, 81, 4},  {12, 84, 4}, {16, 81, 3}, {19, 79, 3}, {22, 77, 2},
    {24, 76, 4}, {28, 72, 4}, {32, 76, 2}, {34, 79, 2}, {36, 84, 4}, {40, 83, 2}, {42, 79, 2}, {44, 76, 4},
    {48, 74, 4}, {52, 79, 4}, {56, 83, 4}, {60, 86, 4},
};

// Channel indices passed as the last argument of add; the pad voices use the consecutive channels
// kPad0 + 0..2, which mixFor reads to spread them across the stereo field.
enum Channel { kKick, kSnare, kHat, kCrash, kBass, kPad0, kPad1, kPad2, kPluck, kLead, kFx, kStab };

} // namespace

Song composeSong()
{
    Song song;
    // Folds row into 0..kRows-1, so notes computed past the last row land at the start of the
    // loop.
    auto add = [&](int row, int length, Voice v, int key, float vel, int ch) {
        song.notes.push_back({row % Song::kRows, length, v, key, vel, ch});
    };
    // Crashes mark the section changes; at eight rows a second, 17 s becomes row 136.
    const int crashSeconds[] = {17, 23, 30, 38, 44, 51, 61, 77, 125};
    for (int s : crashSeconds)
        add(s * 8, 16, Voice::Crash, 61, 0.8f, kCrash);

    // Rows 8 .. 1383 are bars 1 .. 86; bar 86's second half wraps onto rows 0 .. 7.
    for (int m = 16; m < 16 + Song::kRows; ++m) {
        // m counts sixteenths from bar 1, and subtracting 8 shifts the grid half a bar so bar 1
        // starts at row 8 (1 s). The last m gives row 1383; its eight rows past 1375 are the
        // wrapped half of bar 86.
        const int row = m - 8;
        // bar runs 1..86; step 0..15 is the position within it.
        const int bar = m / 16, step = m % 16;
        const double sec = rowSeconds(row % Song::kRows);
        // Wrapped rows get a time under one second and so count as Outro.
        const Part part = partAt(row >= Song::kRows ? 0.5 : sec);
        const Chord& chord = kChords[(bar - 1) % 4];
        const bool downbeat = step == 0;

        // Pad: the chord held for the bar, on every bar; quiet in the intro, rising.
        if (downbeat) {
            // Default pad level for the sections not named below.
            float vel = 0.55f;
            if (part == Part::Intro)
                vel = 0.45f + 0.35f * float(sec - 1) / 16.0f;
            if (part == Part::Outro) // down to where the intro starts, for the loop
                vel = sec > 157 ? std::max(0.45f, 0.8f - 0.35f * float(sec - 157) / 14.0f) : 0.45f;
            if (part == Part::Break || part == Part::Heavy)
                vel = 0.4f;
            if (part == Part::Calm || part == Part::Lift)
                vel = 1.0f; // the pad carries the breakdowns
            for (int v = 0; v < 3; ++v)
                add(row, 16, Voice::Pad, chord.tones[v], vel, kPad0 + v);
        }

        // Sections with a kick on every beat and the full hat pattern.
        const bool fullBeat = part == Part::Drop || part == Part::Build || part == Part::Blob ||
                              part == Part::Torus || part == Part::Groove || part == Part::Peak;
        // The first eight seconds of the outro keep a kick and hats; that kick falls from 0.7 at
        // 157 s by 0.05 a second.
        const bool outroBeat = part == Part::Outro && sec >= 157 && sec < 165;

        // Kick.
        if ((fullBeat || outroBeat) && step % 4 == 0)
            add(row, 2, Voice::Kick, 60, outroBeat ? 0.7f - 0.05f * float(sec - 157) : 1.0f, kKick);
        // Broken kick for the twist, on steps 0, 6 and 10.
        if (part == Part::Break && (step == 0 || step == 6 || step == 10))
            add(row, 2, Voice::Kick, 60, 1.0f, kKick);
        if (part == Part::Heavy && (step == 0 || step == 10))
            add(row, 2, Voice::Kick, 60, 1.0f, kKick);
        // A single downbeat kick returns for the last eight seconds of the calm section (69-77 s).
        if (part == Part::Calm && step == 0 && sec >= 69)
            add(row, 2, Voice::Kick, 60, 0.6f, kKick);

        // Snare: backbeat; broken in the twist; half time in the beam; a roll into the drop.
        const bool backbeat = part == Part::Build || part == Part::Blob || part == Part::Torus ||
                              part == Part::Groove || part == Part::Peak;
        // Plain backbeat on beats two and four.
        if (backbeat && (step == 4 || step == 12))
            add(row, 2, Voice::Snare, 60, 0.9f, kSnare);
        // Step 15 is a quieter ghost note leading into the next bar.
        if (part == Part::Break && (step == 4 || step == 12 || step == 15))
            add(row, 2, Voice::Snare, 60, step == 15 ? 0.45f : 0.9f, kSnare);
        if (part == Part::Heavy && step == 8)
            add(row, 2, Voice::Snare, 60, 1.0f, kSnare);
        // Roll: a snare on every row from 16 to 17 s, rising from 0.3 to about 0.83 into the drop.
        if (part == Part::Intro && sec >= 16)
            add(row, 1, Voice::Snare, 60, 0.3f + 0.6f * float(sec - 16), kSnare);
        // Fills in the second half of an even bar just before a section ends: bar 54 (107-109 s)
        // in the groove and bar 78 (155-157 s) at the peak. Each rises from 0.5 by 0.03 a step.
        if ((part == Part::Groove || part == Part::Peak) && sec >= (part == Part::Groove ? 107 : 155) &&
            step >= 8 && bar % 2 == 0)
            add(row, 1, Voice::Snare, 60, 0.5f + 0.03f * (step - 8), kSnare);

        // Hats: sixteenths with offbeat accents; open on the offbeats at the peaks.
        if (fullBeat || part == Part::Break || part == Part::Lift || outroBeat) {
            // Offbeats are steps 2, 6, 10 and 14, the eighths between the beats.
            const bool offbeat = step % 4 == 2;
            if (offbeat && (part == Part::Torus || part == Part::Peak))
                add(row, 2, Voice::OpenHat, 60, 0.55f, kHat);
            else
                add(row, 1, Voice::ClosedHat, 60, offbeat ? 0.6f : (step % 2 ? 0.25f : 0.4f), kHat);
        }
        // Heavy has no regular hat; its eighths alternate 0.2 on the beat and 0.35 between.
        if (part == Part::Heavy && step % 2 == 0)
            add(row, 1, Voice::ClosedHat, 60, step % 4 ? 0.35f : 0.2f, kHat);

        // Bass.
        const int root = chord.root;
        // Bass pattern chosen by section; every note is the chord's root, some an octave (12 keys)
        // up.
        switch (part) {
        case Part::Drop:
        case Part::Lift:
            if (step % 4 == 2)
                add(row, 2, Voice::Bass, root, 0.85f, kBass);
            break;
        case Part::Build:
        case Part::Blob:
        case Part::Groove:
            // Syncopated pattern; steps 6 and 14 jump an octave.
            if (step == 0 || step == 3 || step == 6 || step == 8 || step == 11 || step == 14)
                add(row, 2, Voice::Bass, root + (step == 6 || step == 14 ? 12 : 0), 0.85f, kBass);
            break;
        case Part::Break: {
            // Offset above the root for each step, where -1 marks a rest; step 6, for example,
            // plays root + 10.
            static const int riff[16] = {0, -1, 12, 0, -1, 0, 10, -1, 0, -1, 12, -1, 7, -1, 10, 12};
            if (riff[step] >= 0)
                add(row, 1, Voice::Bass, root + riff[step], 0.8f, kBass);
            break;
        }
        case Part::Heavy:
            // Two long notes: the root held half a bar, then the octave from step 10 for six rows.
            if (step == 0)
                add(row, 8, Voice::Bass, root, 1.0f, kBass);
            if (step == 10)
                add(row, 6, Voice::Bass, root + 12, 0.8f, kBass);
            break;
        case Part::Torus:
        case Part::Peak:
            // Eighths alternating root and octave.
            if (step % 2 == 0)
                add(row, 2, Voice::Bass, root + (step % 4 == 2 ? 12 : 0), 0.85f, kBass);
            break;
        case Part::Outro:
            // The outro bass holds the root for nearly a whole bar on each downbeat from 157 to
            // 167 s.
            if (sec >= 157 && sec < 167 && step == 0)
                add(row, 14, Voice::Bass, root, 0.7f, kBass);
            break;
        default:
            break;
        }

        // Pluck arpeggio: up through the chord and its octave.
        const bool arp = (part == Part::Intro && sec >= 9) || part == Part::Build || part == Part::Blob ||
                         part == Part::Calm || part == Part::Lift || part == Part::Peak ||
                         (part == Part::Outro && sec >= 157);
        if (arp) {
            // Voice index for each step; 3 stands for the lowest chord tone an octave up.
            static const int order[8] = {0, 1, 2, 3, 2, 1, 3, 0};
            const int idx = order[step % 8];
            // Everything sits an octave above the pad: for A minor, step 3 gives 57 + 12 + 12 = 81
            // and step 0 gives 69.
            const int key = (idx == 3 ? chord.tones[0] + 12 : chord.tones[idx]) + 12;
            // The intro arpeggio fades in from 0.3 at 9 s to 0.55 at 17 s.
            float vel = part == Part::Intro ? 0.3f + 0.25f * float(sec - 9) / 8.0f : 0.45f;
            if (part == Part::Outro)
                vel = std::max(0.2f, 0.45f - 0.25f * float(sec - 157) / 14.0f);
            if (part == Part::Calm || part == Part::Lift)
                vel = 0.8f;
            add(row, 1, Voice::Pluck, key, vel, kPluck);
        }

        // Lead: the phrases; long notes in the heavy part; stabs in the twist.
        if (part == Part::Blob || part == Part::Torus || part == Part::Groove || part == Part::Peak) {
            // Picks the phrase for each four-bar group. The torus and peak play phrase B where
            // (bar - 1) / 4 is even, the other sections where it is odd, so the two phrases
            // alternate group by group.
            const bool second = part == Part::Torus || part == Part::Peak ? ((bar - 1) / 4) % 2 == 0 : ((bar - 1) / 4) % 2 == 1;
            // Position in the four-bar group, 0..63, matched against MelodyNote::step.
            const int phraseStep = ((bar - 1) % 4) * 16 + step;
            const MelodyNote* begin = second ? kPhraseB : kPhraseA;
            const MelodyNote* end = second ? kPhraseB + std::size(kPhraseB) : kPhraseA + std::size(kPhraseA);
            // Linear scan; every note whose step matches starts here.
            for (const MelodyNote* n = begin; n != end; ++n)
                if (n->step == phraseStep)
                    add(row, n->length, Voice::Lead, n->key, 0.6f, kLead);
        }
        // One held note a bar, the top chord tone an octave up, 14 rows long.
        if (part == Part::Heavy && step == 0)
            add(row, 14, Voice::Lead, chord.tones[2] + 12, 0.5f, kLead);
        // Stabs reuse the pluck voice two octaves over the top chord tone, on their own channel.
        if (part == Part::Break && (step == 0 || step == 3 || step == 6))
            for (int v = 0; v < 1; ++v)
                add(row, 1, Voice::Pluck, chord.tones[2] + 24, 0.55f, kStab);

        // Risers into the drop and into the later grooves.
        if (row == 15 * 8 || row == 75 * 8 || row == 123 * 8)
            add(row, 16, Voice::Riser, 60, 0.5f, kFx);
    }

    // Jolts: from 18 s on, on the downbeats and half bars of the driven parts, on the
    // downbeats of the calmer ones.
    for (int m = 16; m < 16 + Song::kRows; ++m) {
        // Same row and step mapping as the note pass.
        const int row = m - 8, step = m % 16;
        // Unlike the note pass, the wrapped rows get no jolts.
        if (row >= Song::kRows)
            break;
        const double sec = rowSeconds(row);
        // No jolts before 18 s or from 165 s on.
        if (sec < 18 || sec >= 165)
            continue;
        const Part part = partAt(sec);
        const bool driven = part == Part::Drop || part == Part::Build || part == Part::Break || part == Part::Blob ||
                            part == Part::Torus || part == Part::Groove || part == Part::Peak;
        // Step 10 in Heavy matches its second kick.
        if (step == 0 || (driven && step == 8) || (part == Part::Heavy && step == 10))
            song.jolts.push_back(row);
    }

    // stable_sort keeps insertion order among notes on the same row, so the crashes, added first,
    // stay ahead of that row's loop notes and the order is repeatable.
    std::stable_sort(song.notes.begin(), song.notes.end(),
                     [](const SongNote& a, const SongNote& b) { return a.row < b.row; });
    return song;
}

} // namespace assetgen
