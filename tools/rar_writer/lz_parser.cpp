/*
 * Turns a member's bytes into LZ tokens for the block coder, pricing every choice in bits.
 * LzPrices holds per-symbol bit estimates, taken from the code lengths of the tables in force or
 * from fixed guesses. LzParser walks positions from start to end, inserting each earlier position
 * into the MatchFinder before searching, and findBest weighs the repeat, old-distance, short and
 * new-distance matches against plain literals. parseBlock emits tokens up to a per-block limit and
 * enters every taken match into the shared stream state. A match deferred by the lazy step
 * survives in pending_ until the next call.
 */
#include "tools/rar_writer/lz_parser.h"

#include <algorithm>

#include "tools/rar_writer/rar20_encoder.h"

using namespace archive_format;

namespace {

// Scans down from slot 27 and returns the highest slot whose base is at most value.
int lengthSlot(uint32_t value) // value 0..255
{
    int slot = 27;
    while (kLengthBase[slot] > value)
        --slot;
    return slot;
}
// upper_bound finds the first of the 48 bases above value; one slot back is the slot whose range
// holds value.
int distanceSlot(uint32_t value) // value = distance - 1
{
    return static_cast<int>(std::upper_bound(kDistanceBase, kDistanceBase + 48, value) - kDistanceBase) - 1;
}
// The same downward scan as lengthSlot, over the eight short-match slots.
int shortSlot(uint32_t value) // value = distance - 1, 0..255
{
    int slot = 7;
    while (kShortBase[slot] > value)
        --slot;
    return slot;
}

} // namespace

void LzPrices::update(const Rar20StreamState& state)
{
    // With no tables yet, or in audio mode, there are no LZ code lengths to go by, so every symbol
    // of a table gets one flat guess: 8, 6 or 5 bits.
    if (!state.haveTables || state.audioMode) {
        std::fill(main, main + kLiteralSymbols, 8);
        std::fill(dist, dist + kDistanceSymbols, 6);
        std::fill(rep, rep + kRepeatSymbols, 5);
        return;
    }
    update(state.lengths.data());
}

// The lengths lie in one array: main symbols first, then the distance table, then the
// repeat-length table.
void LzPrices::update(const uint8_t* l)
{
    // A symbol without a code gets one once used; price it as rare.
    for (uint32_t s = 0; s < kLiteralSymbols; ++s)
        main[s] = l[s] ? l[s] : 12;
    for (uint32_t s = 0; s < kDistanceSymbols; ++s)
        dist[s] = l[kLiteralSymbols + s] ? l[kLiteralSymbols + s] : 9;
    for (uint32_t s = 0; s < kRepeatSymbols; ++s)
        rep[s] = l[kLiteralSymbols + kDistanceSymbols + s] ? l[kLiteralSymbols + kDistanceSymbols + s] : 8;
}

int LzPrices::cost(const LzToken& t) const
{
    // A token costs its main symbol, both groups of extra bits and, if present, its symbol in the
    // distance or repeat table.
    int bits = main[t.symbol] + t.bitsA + t.bitsB;
    if (t.subTable == 1)
        bits += dist[t.sub];
    else if (t.subTable == 2)
        bits += rep[t.sub];
    return bits;
}

LzParser::LzParser(MatchFinder& window, const Settings& settings, uint32_t start, uint32_t end)
    : window_(window), settings_(settings), pos_(start), end_(end), inserted_(start)
{
}

void LzParser::insertUpTo(uint32_t pos)
{
    for (; inserted_ < pos; ++inserted_)
        window_.insert(inserted_);
}

// Judged by bits saved against coding the bytes as literals with the prices in force.
LzParser::Choice LzParser::findBest(uint32_t pos, const LzPrices& prices, const Rar20StreamState& state) const
{
    const uint8_t* h = window_.history();
    const uint32_t end = end_;
    const Settings& settings = settings_;
    Choice best;
    // With fewer than two bytes left no match fits, and the default Choice (length 0) means a
    // literal.
    const uint32_t maxLength = std::min<uint32_t>(kMaxMatch, end - pos);
    if (maxLength < 2)
        return best;
    // literalSum[n] is the price of the first n bytes at pos as literals, filled only as far as
    // the longest length considered so far; lengths 3 then 5 fill entries 1..3, then 4..5.
    int literalSum[kMaxMatch + 1];
    uint32_t summed = 0;
    literalSum[0] = 0;
    auto consider = [&](uint32_t length, uint32_t distance, const LzToken& token) {
        while (summed < length) {
            literalSum[summed + 1] = literalSum[summed] + prices.main[h[pos + summed]];
            ++summed;
        }
        const int savings = literalSum[length] - prices.cost(token);
        // best.savings starts at 0, so a match must save at least one bit, and on equal savings
        // the candidate found first is kept.
        if (savings > best.savings) {
            best.length = length;
            best.savings = savings;
            best.cost = prices.cost(token);
            best.distance = distance;
            best.token = token;
        }
    };

    // Symbol 256: the last match again, same length and distance.
    if (state.lastLength && state.lastDistance && state.lastDistance <= pos &&
        state.lastLength <= maxLength &&
        window_.matchLength(pos, state.lastDistance, state.lastLength) == state.lastLength)
        consider(state.lastLength, state.lastDistance, LzToken{kRepeatLastSymbol});

    // Symbols 257..260: one of the four old distances with a new length.
    for (uint32_t k = 1; k <= 4; ++k) {
        // oldDistanceCounter counts the matches entered, so k = 1 reads the newest of the four
        // slots and k = 4 the oldest.
        const uint32_t distance = state.oldDistances[(state.oldDistanceCounter - k) & 3];
        if (!distance || distance > pos || distance > MatchFinder::kMaxDistance)
            continue;
        const uint32_t bonus = oldMatchBonus(distance);
        const uint32_t shortest = kOldMatchMinLength + bonus;
        // The length is capped so that length - shortest stays within the length slots.
        const uint32_t length =
            std::min(window_.matchLength(pos, distance, maxLength), kMaxLengthValue + shortest);
        if (length < shortest)
            continue;
        const uint32_t value = length - shortest;
        const int slot = lengthSlot(value);
        LzToken t{static_cast<uint16_t>(kFirstOldDistanceSymbol + k - 1)};
        t.subTable = 2;
        t.sub = static_cast<uint8_t>(slot);
        t.bitsB = kLengthBits[slot];
        t.extraB = value - kLengthBase[slot];
        consider(length, distance, t);
    }

    // Symbols 261..268: two bytes from at most 256 back.
    if (const uint32_t entry = window_.pairHead(pos)) {
        // pairHead holds position + 1, and only positions before pos have been inserted, so the
        // distance is at least 1; entry 91 at pos 100 gives distance 10.
        const uint32_t distance = pos - (entry - 1);
        if (distance <= 256) {
            const int slot = shortSlot(distance - 1);
            LzToken t{static_cast<uint16_t>(kFirstShortSymbol + slot)};
            t.bitsA = kShortBits[slot];
            t.extraA = distance - 1 - kShortBase[slot];
            consider(kShortMatchLength, distance, t);
        }
    }

    // Symbols 270..297: a new distance from the hash chain.
    if (maxLength >= 3) {
        // Starting at 2 means only candidates matching at least three bytes count; the byte at
        // offset longest must match before a candidate can beat longest, so testing it first skips
        // most candidates cheaply.
        uint32_t longest = 2;
        int depth = settings.chainDepth;
        for (uint32_t entry = window_.chainHead(pos); entry && depth-- > 0;) {
            const uint32_t candidate = entry - 1;
            const uint32_t distance = pos - candidate;
            // The chain runs nearest first, so every later entry is farther still.
            if (distance > MatchFinder::kMaxDistance)
                break;
            if (h[candidate + longest] == h[pos + longest]) {
                const uint32_t length = window_.matchLength(pos, distance, maxLength);
                if (length > longest) {
                    longest = length;
                    const uint32_t bonus = newMatchBonus(distance);
                    const uint32_t shortest = kNewMatchMinLength + bonus;
                    // A match shorter than the distance's minimum cannot be coded, but it still
                    // raises longest so weaker candidates are skipped.
                    if (length >= shortest) {
                        const uint32_t coded = std::min(length, kMaxLengthValue + shortest);
                        const uint32_t value = coded - shortest;
                        const int slot = lengthSlot(value);
                        const int dslot = distanceSlot(distance - 1);
                        LzToken t{static_cast<uint16_t>(kFirstMatchSymbol + slot)};
                        t.bitsA = kLengthBits[slot];
                        t.extraA = value - kLengthBase[slot];
                        t.subTable = 1;
                        t.sub = static_cast<uint8_t>(dslot);
                        t.bitsB = kDistanceBits[dslot];
                        t.extraB = distance - 1 - kDistanceBase[dslot];
                        consider(coded, distance, t);
                    }
                    // Nothing longer can be found once maxLength is reached, and niceLength cuts
                    // the search short.
                    if (length >= settings.niceLength || length == maxLength)
                        break;
                }
            }
            const uint32_t next = window_.chainNext(entry);
            // Chain entries must decrease; since prev_ is indexed modulo the window, a slot
            // overwritten by a newer position would point forward, so the walk stops there.
            if (next >= entry)
                break;
            entry = next;
        }
    }
    return best;
}


size_t LzParser::parseBlock(const LzPrices& prices, double bitsPerByte, Rar20StreamState& state,
                            std::vector<LzToken>& tokens, size_t maxTokens)
{
    const uint8_t* h = window_.history();
    size_t blockBytes = 0;
    auto emitLiteral = [&](uint32_t pos) {
        tokens.push_back(LzToken{h[pos]});
        ++blockBytes;
    };
    // State is updated in the unpacker's order: the last length, then the distance into ring slot
    // counter & 3, then the counter.
    auto emitMatch = [&](const Choice& c) {
        tokens.push_back(c.token);
        blockBytes += c.length;
        state.lastLength = c.length;
        state.oldDistances[state.oldDistanceCounter & 3] = c.distance;
        ++state.oldDistanceCounter;
        state.lastDistance = c.distance;
    };

    // Stopping at maxTokens leaves pos_ and any pending match in place for the next call.
    while (pos_ < end_ && tokens.size() < maxTokens) {
        insertUpTo(pos_);
        Choice current = havePending_ ? pending_ : findBest(pos_, prices, state);
        havePending_ = false;
        // The look-ahead applies only to matches below niceLength, and only when a byte follows.
        if (current.length && settings_.lazy && current.length < settings_.niceLength && pos_ + 1 < end_) {
            insertUpTo(pos_ + 1);
            Choice next = findBest(pos_ + 1, prices, state);
            // A literal now and the next match, against this match and
            // whatever codes the bytes the two leave uncovered at the
            // stream's going rate.
            const double lazyCost = prices.main[h[pos_]] + next.cost;
            // With a 4-byte match costing 20, a 6-byte match next costing 22, a literal of 8 and 3
            // bits per byte, lazyCost is 30 and takeCost 20 + 3 × 3 = 29, so the match is taken.
            const double takeCost =
                current.cost + bitsPerByte * (1.0 + double(next.length) - double(current.length));
            if (next.length && lazyCost < takeCost) {
                emitLiteral(pos_);
                ++pos_;
                // A literal leaves the distance history untouched, so next is still valid as
                // found.
                pending_ = next;
                havePending_ = true;
                continue;
            }
        }
        if (current.length) {
            emitMatch(current);
            pos_ += current.length;
        } else {
            emitLiteral(pos_);
            ++pos_;
        }
    }
    // The last positions go into the chains too, so a following member of the stream can match
    // against all of this one.
    if (pos_ >= end_)
        insertUpTo(end_);
    return blockBytes;
}
