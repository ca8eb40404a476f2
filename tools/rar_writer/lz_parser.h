#pragma once
// The parsing half of the LZ encoder: decides how the bytes of a member are
// coded, as literals or as one of the unpacker's four kinds of match (the last
// match again, an old distance, a short match, a new match), judged in bits
// with the prices of the tables in force. The block coder (rar20_encoder.cpp)
// turns the tokens into tables and bits and hands back new prices.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/format.h"
#include "tools/rar_writer/match_finder.h"

struct Rar20StreamState;

// One coded LZ event: the main symbol with its extra bits, then optionally a
// symbol of the distance or repeat-length table with its extra bits.
struct LzToken {
    uint16_t symbol;
    uint8_t bitsA = 0;
    uint8_t subTable = 0; // 0 none, 1 distance table, 2 repeat-length table
    uint8_t sub = 0;
    uint8_t bitsB = 0;
    uint32_t extraA = 0;
    uint32_t extraB = 0;
};

// Estimated bits per symbol, from the tables in force.
struct LzPrices {
    uint16_t main[archive_format::kLiteralSymbols];
    uint16_t dist[archive_format::kDistanceSymbols];
    uint16_t rep[archive_format::kRepeatSymbols];

    // From the stream's tables; guesses when it has none in LZ mode.
    void update(const Rar20StreamState& state);
    // From a table's code lengths (kLzTableSize entries).
    void update(const uint8_t* lengths);
    int cost(const LzToken& t) const;
};

class LzParser {
public:
    struct Settings {
        int chainDepth;      // hash-chain candidates looked at per position
        uint32_t niceLength; // a match this long ends the search
        bool lazy;           // look one byte ahead before taking a match
    };

    // Parses the window's bytes start..end (already appended to window).
    LzParser(MatchFinder& window, const Settings& settings, uint32_t start, uint32_t end);

    bool done() const { return pos_ >= end_; }

    // Parses on until maxTokens tokens are in `tokens` or the bytes end, and
    // returns the bytes they cover. Matches enter the state's distance
    // history as the unpacker will enter them. bitsPerByte: what the stream
    // has been costing, the price of bytes a lazy choice leaves uncovered.
    size_t parseBlock(const LzPrices& prices, double bitsPerByte, Rar20StreamState& state,
                      std::vector<LzToken>& tokens, size_t maxTokens);

private:
    struct Choice {
        uint32_t length = 0; // 0: take a literal
        int savings = 0;     // bits saved against literals
        int cost = 0;        // bits of the match
        uint32_t distance = 0;
        LzToken token{0};
    };

    // The best way to code the bytes at pos.
    Choice findBest(uint32_t pos, const LzPrices& prices, const Rar20StreamState& state) const;
    void insertUpTo(uint32_t pos);

    MatchFinder& window_;
    Settings settings_;
    uint32_t pos_, end_, inserted_;
    // A match found one byte ahead, taken after a lazy literal.
    Choice pending_;
    bool havePending_ = false;
};
