/*
 * Keeps each chunk in one of two forms, and whether Bits is empty tells which. Insert starts a
 * chunk as a sorted list and turns it into a bitmap when a new number finds the list full;
 * Contains and Erase follow the form they meet.
 */
#include "platform/Fileidset.h"

#include <algorithm>

namespace qln {

namespace {

// The bit within a word: 200 is bit 8 of word 3.
std::uint64_t BitOf(std::uint16_t low) { return std::uint64_t{1} << (low % 64); }

}  // namespace

bool TFileIdSet::Insert(const TFileId& id) {
  TChunk& chunk = Chunks_[KeyOf(id)];
  const std::uint16_t low = LowOf(id);
  if (chunk.Bits.empty()) {
    const auto at = std::lower_bound(chunk.Low.begin(), chunk.Low.end(), low);
    if (at != chunk.Low.end() && *at == low) return false;
    if (chunk.Low.size() < SparseMost) {
      // Inserted at its lower bound, which keeps the order the binary searches need.
      chunk.Low.insert(at, low);
      return true;
    }
    chunk.Bits.assign(65536 / 64, 0);
    for (const std::uint16_t kept : chunk.Low) chunk.Bits[kept / 64] |= BitOf(kept);
    chunk.Low = {};
  }
  std::uint64_t& word = chunk.Bits[low / 64];
  if (word & BitOf(low)) return false;
  word |= BitOf(low);
  return true;
}

bool TFileIdSet::Contains(const TFileId& id) const {
  const auto found = Chunks_.find(KeyOf(id));
  if (found == Chunks_.end()) return false;
  const TChunk& chunk = found->second;
  const std::uint16_t low = LowOf(id);
  if (!chunk.Bits.empty()) return (chunk.Bits[low / 64] & BitOf(low)) != 0;
  return std::binary_search(chunk.Low.begin(), chunk.Low.end(), low);
}

void TFileIdSet::Erase(const TFileId& id) {
  const auto found = Chunks_.find(KeyOf(id));
  if (found == Chunks_.end()) return;
  TChunk& chunk = found->second;
  const std::uint16_t low = LowOf(id);
  // A bitmap stays one however few numbers are left.
  if (!chunk.Bits.empty()) {
    chunk.Bits[low / 64] &= ~BitOf(low);
    return;
  }
  const auto at = std::lower_bound(chunk.Low.begin(), chunk.Low.end(), low);
  if (at != chunk.Low.end() && *at == low) chunk.Low.erase(at);
}

}  // namespace qln
