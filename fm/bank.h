#pragma once
// Instrument banks in the standard layout: records of a 4-byte key ("SBI", "2OP" or "4OP" and 1Ah),
// a 32-byte name and register bytes, one after another. Headerless banks have 52-byte records (one
// operator pair, as a single standard file); banks with four-operator voices have 60-byte records
// (two pairs of 11 register bytes, then 2 zero bytes). A record with a zero key is an empty slot.
#include "fm/sbi_standard.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fm {

constexpr size_t kBankRecord2 = 52, kBankRecord4 = 60;
constexpr size_t kBankMaxSize = 1 << 20; // far beyond any bank of 128 or 256 voices

struct BankVoice {
    int number = 0;        // the record's place in the bank, from 0 (a program or a drum key)
    std::string name;
    StandardRegs regs{};   // the first operator pair and its 0xC0 byte
    bool four_op = false;  // keyed "4OP": a second pair follows that this kit cannot play
    StandardRegs regs2{};  // that second pair
    bool other_waves() const { return regs[kModWave] != 0 || regs[kCarWave] != 0; }
};

struct Bank {
    size_t record_size = 0; // 52 or 60; a single file's own length
    int empty = 0;          // empty slots, not in voices
    std::vector<BankVoice> voices;
};

// Reads a bank or a single standard file from its bytes. The hint (the file's name) settles the
// record size of a bank whose length and keys fit both. Returns "" or what is wrong, in a few words.
std::string parse_bank(const std::vector<uint8_t>& data, const std::string& hint, Bank& out);

} // namespace fm
