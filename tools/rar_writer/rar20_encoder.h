#pragma once
// Compresses members in the RAR 2.0 format: LZ matches over a 1 MiB window
// with canonical Huffman codes, or the audio mode's predicted deltas, whichever
// packs a member smaller. One encoder carries its state from member to member
// the way the unpacker does within a solid archive.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/format.h"
#include "tools/rar_writer/audio_predictor.h"
#include "tools/rar_writer/match_finder.h"

// What the unpacker keeps between symbols, tables and solid members, as far as
// the packer has to mirror it.
struct Rar20StreamState {
    // Distance history: four old distances, a counter, the last match.
    uint32_t oldDistances[4] = {};
    uint32_t oldDistanceCounter = 0;
    uint32_t lastDistance = 0;
    uint32_t lastLength = 0;

    // Code tables in force: their lengths double as the old lengths the next
    // table read may be coded against.
    bool haveTables = false;
    bool audioMode = false;
    int channels = 1;       // audio channel count, 1..4
    int currentChannel = 0; // the channel the next audio symbol belongs to
    int tableSize = 0;      // entries of `lengths` that the last table read set
    std::array<uint8_t, archive_format::kOldLengths> lengths{};

    AudioPredictor audio;
};

class Rar20Encoder {
public:
    // Which coding a member may get. Auto takes the smaller of LZ and audio mode.
    enum class Modes { Auto, LzOnly, AudioOnly };

    // level 1 (fastest) to 5 (smallest).
    explicit Rar20Encoder(int level, Modes modes = Modes::Auto);

    // Packs one member. With continueStream the member goes on from the state
    // the previous member left (the solid flag); otherwise the state is reset,
    // as the unpacker resets it. blockAlign pads the result to a multiple of
    // its value (16 for the cipher) with bits that leave the unpacker's state
    // alone. The member must not be empty.
    std::vector<uint8_t> encodeMember(const uint8_t* data, size_t size, bool continueStream, size_t blockAlign = 1);

    // Whether a member may carry the solid flag: the stream has tables to go on with.
    bool canContinue() const { return state_.haveTables; }

    // Takes back the last encodeMember, for a member that goes out stored: the
    // unpacker never sees its bytes.
    void undoLastMember();

    // Whether the last member went out in audio mode, and with how many channels.
    bool lastMemberWasAudio() const { return lastWasAudio_; }
    int lastMemberChannels() const { return lastChannels_; }

private:
    // LZ mode: parses the bytes just appended to the window (LzParser) and
    // codes them block by block.
    // seedLengths, when given, prices the first block instead of the tables
    // in force; firstTable receives the LZ lengths the first block went out with.
    void encodeLz(uint32_t start, uint32_t size, Rar20StreamState& state, std::vector<uint8_t>& out,
                  bool tablesFirst, size_t blockAlign, const uint8_t* seedLengths,
                  std::array<uint8_t, archive_format::kLzTableSize>* firstTable);
    // Audio mode with the given channel count.
    void encodeAudio(const uint8_t* data, size_t size, int channels, Rar20StreamState& state,
                     std::vector<uint8_t>& out, bool tablesFirst, size_t blockAlign);

    int level_;
    Modes modes_;
    MatchFinder window_;
    Rar20StreamState state_;
    bool undoResets_ = true;
    Rar20StreamState undoState_;
    MatchFinder::Checkpoint undoWindow_;
    bool lastWasAudio_ = false;
    int lastChannels_ = 0;
};
