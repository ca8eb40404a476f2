#pragma once
// Writes a bit stream most significant bit first, the order in which the
// unpacker peeks its 16-bit windows.

#include <cstddef>
#include <cstdint>
#include <vector>

class BitWriter {
public:
    // Appends the low `count` bits of value, highest first; count is 0 to 24.
    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1u));
            if (++accBits_ == 8) {
                bytes_.push_back(acc_);
                acc_ = 0;
                accBits_ = 0;
            }
        }
    }

    // Total number of bits written so far.
    size_t bitCount() const { return bytes_.size() * 8 + static_cast<size_t>(accBits_); }

    // Pads the last byte with zero bits and returns the bytes.
    std::vector<uint8_t> finish()
    {
        if (accBits_ > 0)
            put(0, 8 - accBits_);
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    uint8_t acc_ = 0;
    int accBits_ = 0;
};
