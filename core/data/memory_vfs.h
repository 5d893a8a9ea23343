// The in-memory file the core's database lives in. SQLite reads and writes it through a VFS of
// its own, which remembers what each commit wrote, so that a commit can reach the stores as the
// pages it changed instead of as a whole image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ports/ports.h"

namespace sv {

class MemoryFile {
  public:
    std::vector<std::uint8_t> data;

    // Pages written since the last take that differ from what they held then (or are new), as
    // a page batch; empty when nothing changed. Resets the record.
    Bytes takeChanges(std::uint64_t sequence);
    // Drops the record of changed blocks: the current bytes become the base of the next take.
    void resetChanges();

    void write(const std::uint8_t* from, std::size_t amount, std::size_t offset);
    void truncate(std::size_t size);

  private:
    static constexpr std::size_t kBlock = 512;  // the smallest page size
    void keepBefore(std::size_t firstBlock, std::size_t endBlock);

    // Content at the last take of each 512-byte block written since, for blocks that existed then.
    std::unordered_map<std::size_t, std::vector<std::uint8_t>> before_;
    std::size_t sizeAtTake_ = 0;
    std::uint32_t pageSizeAtTake_ = 0;
};

// The VFS's name, registered on first use.
const char* memoryVfsName();

// A zeroed buffer of `size` bytes with room to grow, for an image to be written into and then
// handed to createMemoryFile without another copy.
Bytes imageBuffer(std::size_t size);

// A file the VFS opens by this name, holding the given bytes; the name must be new. Bytes from
// imageBuffer are kept where they are; others are copied once into a buffer with room to grow.
std::shared_ptr<MemoryFile> createMemoryFile(const std::string& name, Bytes data);
void removeMemoryFile(const std::string& name);

// The page size an SQLite header states, or 0 when there is no valid header.
std::uint32_t headerPageSize(const std::vector<std::uint8_t>& file);

}  // namespace sv
