#pragma once
// The encoder's view of the unpacker's 1 MiB window: every byte the stream has
// produced so far, with hash chains over three-byte strings to find matches and
// a table of the latest place of every two-byte string for the short matches.

#include <cstddef>
#include <cstdint>
#include <vector>

class MatchFinder {
public:
    static constexpr uint32_t kWindowSize = 1u << 20;
    // The farthest a match may reach back. The unpacker could also copy from a
    // full window length back; staying one short keeps every source byte
    // inside the window the chains cover.
    static constexpr uint32_t kMaxDistance = kWindowSize - 1;

    // historyLimit: bytes kept in memory before old history is dropped (at
    // least two windows).
    explicit MatchFinder(size_t historyLimit = kDefaultHistoryLimit);

    // Forgets the history: the start of a stream that does not continue.
    void reset();

    // Makes room for `incoming` more bytes by dropping history far behind the
    // window; positions change. Call it before taking a checkpoint.
    void compact(size_t incoming);

    // Appends bytes to the history and returns the position of the first one.
    uint32_t append(const uint8_t* data, size_t size);

    // Everything needed to take back the appends and inserts made after it.
    struct Checkpoint {
        size_t historySize = 0;
        std::vector<uint32_t> head, prev, pairHead;
    };
    Checkpoint checkpoint() const { return {history_.size(), head_, prev_, pairHead_}; }
    void restore(Checkpoint&& c);

    const uint8_t* history() const { return history_.data(); }
    uint32_t end() const { return static_cast<uint32_t>(history_.size()); }

    // Adds the string at pos to the chains. Positions are inserted in order.
    void insert(uint32_t pos);

    // Number of equal bytes at pos and pos - distance, at most maxLength.
    uint32_t matchLength(uint32_t pos, uint32_t distance, uint32_t maxLength) const
    {
        const uint8_t* a = history_.data() + pos;
        const uint8_t* b = a - distance;
        uint32_t n = 0;
        while (n < maxLength && a[n] == b[n])
            ++n;
        return n;
    }

    // Earlier positions whose three-byte string hashes like the one at pos,
    // nearest first; 0 ends the chain (entries are positions + 1).
    uint32_t chainHead(uint32_t pos) const { return head_[hash3(pos)]; }
    uint32_t chainNext(uint32_t entry) const { return prev_[(entry - 1) & (kWindowSize - 1)]; }

    // The latest earlier position holding the same two bytes as pos, + 1; 0 if none.
    uint32_t pairHead(uint32_t pos) const { return pairHead_[pairKey(pos)]; }

    // History kept in memory before old bytes are dropped; dropping moves every
    // position down by a multiple of the window size, so ring slots stay put.
    static constexpr size_t kDefaultHistoryLimit = size_t(64) << 20;

private:
    static constexpr int kHashBits = 17;

    uint32_t hash3(uint32_t pos) const
    {
        const uint8_t* p = history_.data() + pos;
        uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    uint32_t pairKey(uint32_t pos) const
    {
        return uint32_t(history_[pos]) << 8 | history_[pos + 1];
    }

    size_t historyLimit_;
    std::vector<uint8_t> history_;
    std::vector<uint32_t> head_;     // per hash: latest position + 1
    std::vector<uint32_t> prev_;     // per position mod window: previous position + 1 of the same hash
    std::vector<uint32_t> pairHead_; // per two-byte string: latest position + 1
};
