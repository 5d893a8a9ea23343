// The page batch: the pages a run of commits wrote, as bytes that travel unchanged from the core
// to the host's file and to IndexedDB. Little-endian:
//   "SVPB", u32 version 1, u32 pageSize, u32 dbPages, u32 count, u64 sequence,
//   u32 crc32 (IEEE) of the records, then count x { u32 pgno (1-based), pageSize bytes }.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ports/ports.h"

namespace sv {

inline constexpr std::size_t kPageBatchHeaderSize = 32;
inline constexpr std::uint32_t kPageBatchVersion = 1;

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

struct PageRecord {
    std::uint32_t pgno = 0;
    const std::uint8_t* data = nullptr;  // pageSize bytes
};

// A parsed batch; its records point into the bytes it was read from.
struct PageBatch {
    std::uint32_t pageSize = 0;
    std::uint32_t dbPages = 0;
    std::uint64_t sequence = 0;
    std::vector<PageRecord> pages;
};

// Records in the order given; pgno values must be distinct.
Bytes encodePageBatch(std::uint32_t pageSize, std::uint32_t dbPages, std::uint64_t sequence,
                      const std::vector<PageRecord>& pages);

// Throws Error naming what is wrong: size, magic, version, page size, crc, a page number of 0,
// beyond dbPages or repeated.
PageBatch parsePageBatch(const std::uint8_t* data, std::size_t size);

// A valid SQLite page size: a power of two from 512 to 65536.
bool isValidPageSize(std::uint32_t pageSize);

}  // namespace sv
