// The board's serial EEPROM: 256 16-bit words, the upper half writable once
// writing has been enabled with the pattern that matches the part's size code.
#pragma once

#include <korvo_wire/dsp_space.h>

#include <array>
#include <cstdint>

namespace korvo::emulator {

class Eeprom {
public:
    using Words = std::array<uint16_t, wire::eeprom::kWordCount>;

    // Size code 4 is the 256-word part, whose write-enable pattern is 768.
    static constexpr uint32_t kSizeCode = 4;
    static constexpr uint32_t kWriteEnablePattern = 768;

    explicit Eeprom(const Words &words) : words_(words) {}

    // Word numbers wrap at the part's address width, as the address lines do.
    uint16_t Read(uint32_t word) const { return words_[word % words_.size()]; }

    // Any other pattern disables writing again.
    void SetWriteEnable(uint32_t pattern) { writable_ = pattern == kWriteEnablePattern; }

    // Stores the word only while writing is enabled and the word is in the upper half.
    bool Write(uint32_t word, uint16_t value) {
        word %= words_.size();
        if (!writable_ || word < wire::eeprom::kFirstWritableWord) return false;
        words_[word] = value;
        return true;
    }

private:
    Words words_;
    bool writable_ = false;
};

}  // namespace korvo::emulator
