/*
 * Packs numbered database pages into one checksummed byte block and reads such a block back. The
 * encoder lays a fixed header before equal-sized records and fills in the checksum last, once the
 * records are in place. The parser checks the header, the exact length, the checksum and then each
 * page number before returning. Its records point into the caller's bytes, which must outlive the
 * batch.
 */
#include "data/page_batch.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_set>

#include "data/database.h"

namespace sv {
namespace {

// Entry i is what eight single-bit steps make of byte i: 128 shifts down to 1 in seven steps, and
// the eighth gives 0xEDB88320.
std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
std::uint64_t get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

// The inversion on entry undoes the one on exit, so passing an earlier result as crc continues
// that checksum over the next bytes; with size 0 it comes back unchanged.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    static const auto table = makeCrcTable();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The lower bound also keeps out 0, which would pass the bit test. 4096 & 4095 is 0, while 1000 &
// 999 leaves 992.
bool isValidPageSize(std::uint32_t pageSize) {
    return pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
}

Bytes encodePageBatch(std::uint32_t pageSize, std::uint32_t dbPages, std::uint64_t sequence,
                      const std::vector<PageRecord>& pages) {
    const std::size_t record = 4 + static_cast<std::size_t>(pageSize);
    Bytes out(kPageBatchHeaderSize + record * pages.size());
    std::memcpy(out.data(), "SVPB", 4);
    put32(&out[4], kPageBatchVersion);
    put32(&out[8], pageSize);
    put32(&out[12], dbPages);
    put32(&out[16], static_cast<std::uint32_t>(pages.size()));
    put64(&out[20], sequence);
    std::uint8_t* p = out.data() + kPageBatchHeaderSize;
    for (const auto& page : pages) {
        put32(p, page.pgno);
        std::memcpy(p + 4, page.data, pageSize);
        p += record;
    }
    put32(&out[28], crc32(out.data() + kPageBatchHeaderSize, out.size() - kPageBatchHeaderSize));
    return out;
}

PageBatch parsePageBatch(const std::uint8_t* data, std::size_t size) {
    if (size < kPageBatchHeaderSize) throw Error("Page batch too short");
    if (std::memcmp(data, "SVPB", 4) != 0) throw Error("Not a page batch");
    if (get32(data + 4) != kPageBatchVersion)
        throw Error("Unsupported page batch version " + std::to_string(get32(data + 4)));
    PageBatch batch;
    batch.pageSize = get32(data + 8);
    batch.dbPages = get32(data + 12);
    const std::uint32_t count = get32(data + 16);
    batch.sequence = get64(data + 20);
    if (!isValidPageSize(batch.pageSize))
        throw Error("Invalid page size " + std::to_string(batch.pageSize));
    const std::size_t record = 4 + static_cast<std::size_t>(batch.pageSize);
    // The count must account for each byte: two pages of 4096 need 32 + 2 x 4100 = 8232. Nothing
    // past the header is read before this holds.
    if (size != kPageBatchHeaderSize + record * count) throw Error("Page batch length mismatch");
    if (crc32(data + kPageBatchHeaderSize, size - kPageBatchHeaderSize) != get32(data + 28))
        throw Error("Page batch checksum mismatch");
    std::unordered_set<std::uint32_t> seen;
    batch.pages.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + kPageBatchHeaderSize + record * i;
        const std::uint32_t pgno = get32(p);
        if (pgno == 0 || pgno > batch.dbPages)
            throw Error("Page number " + std::to_string(pgno) + " out of range");
        if (!seen.insert(pgno).second) throw Error("Page " + std::to_string(pgno) + " repeated");
        batch.pages.push_back({pgno, p + 4});
    }
    return batch;
}

}  // namespace sv
