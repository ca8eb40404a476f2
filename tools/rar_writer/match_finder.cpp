/*
 * Keeps the stream's byte history and the hash tables over it, storing positions + 1 so that 0
 * means empty. compact drops whole windows from the front and moves every stored position down by
 * the same amount, zeroing those that fall off. checkpoint and restore take back a member's
 * appends and inserts.
 */
#include "tools/rar_writer/match_finder.h"

#include <algorithm>

MatchFinder::MatchFinder(size_t historyLimit)
    : historyLimit_(std::max(historyLimit, size_t(2) * kWindowSize)), head_(size_t(1) << kHashBits, 0), prev_(kWindowSize, 0), pairHead_(65536, 0)
{
}

void MatchFinder::reset()
{
    history_.clear();
    std::fill(head_.begin(), head_.end(), 0);
    std::fill(prev_.begin(), prev_.end(), 0);
    std::fill(pairHead_.begin(), pairHead_.end(), 0);
}

void MatchFinder::compact(size_t incoming)
{
    // Nothing is dropped while the incoming bytes fit or only one window is held.
    if (history_.size() + incoming <= historyLimit_ || history_.size() <= kWindowSize)
        return;
    // Keep at least one window of bytes; drop a whole number of windows.
    const uint32_t drop = static_cast<uint32_t>((history_.size() - kWindowSize) & ~size_t(kWindowSize - 1));
    if (drop == 0)
        return;
    history_.erase(history_.begin(), history_.begin() + drop);
    auto shift = [drop](uint32_t& entry) { entry = entry > drop ? entry - drop : 0; };
    std::for_each(head_.begin(), head_.end(), shift);
    std::for_each(prev_.begin(), prev_.end(), shift);
    std::for_each(pairHead_.begin(), pairHead_.end(), shift);
}

uint32_t MatchFinder::append(const uint8_t* data, size_t size)
{
    const uint32_t start = end();
    history_.insert(history_.end(), data, data + size);
    return start;
}

void MatchFinder::insert(uint32_t pos)
{
    // A pair entry needs two bytes and a chain entry three, so the last positions get fewer
    // entries.
    if (pos + 1 >= end())
        return;
    pairHead_[pairKey(pos)] = pos + 1;
    if (pos + 2 >= end())
        return;
    const uint32_t h = hash3(pos);
    prev_[pos & (kWindowSize - 1)] = head_[h];
    head_[h] = pos + 1;
}

void MatchFinder::restore(Checkpoint&& c)
{
    history_.resize(c.historySize);
    head_ = std::move(c.head);
    prev_ = std::move(c.prev);
    pairHead_ = std::move(c.pairHead);
}
