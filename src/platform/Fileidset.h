#pragma once
// A set of file identities that costs a few bytes a file, so that a run over a tree of a
// million files can tell every file it took from the others without a node or a name per
// file. The inode numbers of a device are kept in chunks of 65536 numbers each: a chunk
// holds the low 16 bits of its numbers in order while it has few, and a bitmap of 8 KiB
// once it has many. File systems give the files of a folder, or of a tree made at one
// time, numbers near one another, so a chunk mostly holds many.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Files.h"

namespace qln {

class TFileIdSet {
 public:
  // Adds `id`; false when it was there already.
  bool Insert(const TFileId& id);
  bool Contains(const TFileId& id) const;
  // Removes `id` (a file that is gone, whose inode number another file may get).
  void Erase(const TFileId& id);

 private:
  // A device and the high bits of an inode number.
  struct TKey {
    dev_t Device;
    std::uint64_t High;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    std::size_t operator()(const TKey& key) const noexcept {
      return std::hash<std::uint64_t>()(key.High * 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(key.Device));
    }
  };
  struct TChunk {
    std::vector<std::uint16_t> Low;   // in order, while there are at most SparseMost
    std::vector<std::uint64_t> Bits;  // once there are more: bit k of word w is w * 64 + k
  };
  static constexpr std::size_t SparseMost = 4096;  // 8 KiB either way

  static TKey KeyOf(const TFileId& id) { return {id.Device, static_cast<std::uint64_t>(id.Inode) >> 16}; }
  static std::uint16_t LowOf(const TFileId& id) { return static_cast<std::uint16_t>(id.Inode & 0xFFFF); }

  std::unordered_map<TKey, TChunk, TKeyHash> Chunks_;
};

}  // namespace qln
