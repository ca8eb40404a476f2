#include "tools/rar_writer/huffman_code.h"

#include <algorithm>
#include <queue>

namespace {

// Plain Huffman code lengths (no limit) for the used symbols.
std::vector<uint8_t> unlimitedLengths(const std::vector<uint64_t>& counts)
{
    const size_t n = counts.size();
    std::vector<uint8_t> lengths(n, 0);
    struct Node {
        uint64_t weight;
        uint32_t order; // tie-break: leaves by symbol, merged nodes after them in creation order
        int32_t left, right;
    };
    std::vector<Node> nodes;
    using Entry = std::pair<std::pair<uint64_t, uint32_t>, int32_t>; // ((weight, order), node)
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (size_t s = 0; s < n; ++s) {
        if (counts[s] == 0)
            continue;
        nodes.push_back({counts[s], static_cast<uint32_t>(s), -1, static_cast<int32_t>(s)});
        queue.push({{counts[s], static_cast<uint32_t>(s)}, static_cast<int32_t>(nodes.size() - 1)});
    }
    if (nodes.empty())
        return lengths;
    if (nodes.size() == 1) {
        lengths[nodes[0].right] = 1;
        return lengths;
    }
    uint32_t order = static_cast<uint32_t>(n);
    while (queue.size() > 1) {
        Entry a = queue.top();
        queue.pop();
        Entry b = queue.top();
        queue.pop();
        nodes.push_back({a.first.first + b.first.first, order, a.second, b.second});
        queue.push({{a.first.first + b.first.first, order++}, static_cast<int32_t>(nodes.size() - 1)});
    }
    // Walk down from the root; a leaf keeps its symbol in `right` with left = -1.
    std::vector<std::pair<int32_t, int>> stack{{queue.top().second, 0}};
    while (!stack.empty()) {
        auto [index, depth] = stack.back();
        stack.pop_back();
        const Node& node = nodes[index];
        if (node.left < 0) {
            lengths[node.right] = static_cast<uint8_t>(std::min(depth, 255));
        } else {
            stack.push_back({node.left, depth + 1});
            stack.push_back({node.right, depth + 1});
        }
    }
    return lengths;
}

} // namespace

std::vector<uint8_t> buildCodeLengths(const std::vector<uint32_t>& counts, int maxLength)
{
    std::vector<uint64_t> weights(counts.begin(), counts.end());
    for (;;) {
        std::vector<uint8_t> lengths = unlimitedLengths(weights);
        if (*std::max_element(lengths.begin(), lengths.end()) <= maxLength)
            return lengths;
        // Too deep: flatten the statistics (every used symbol keeps a count of
        // at least 1) and build again. Each round halves the spread of the
        // weights, so a few rounds always reach the limit.
        for (uint64_t& w : weights)
            if (w)
                w = (w + 1) / 2;
    }
}

std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths)
{
    uint32_t countOfLength[17] = {};
    for (uint8_t l : lengths)
        if (l)
            ++countOfLength[l];
    // The first code of each length follows the last code of the length before,
    // one bit longer; the very first code is all zeros.
    uint32_t nextCode[17] = {};
    uint32_t code = 0;
    for (int l = 1; l <= 16; ++l) {
        nextCode[l] = code;
        code = (code + countOfLength[l]) << 1;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            codes[s] = static_cast<uint16_t>(nextCode[lengths[s]]++);
    return codes;
}
