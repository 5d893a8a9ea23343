// Small blocks for the WebAssembly core: freed blocks of up to about a kilobyte are kept on lists
// by size and handed out again, in front of the runtime's dlmalloc. A sale makes and frees some
// thousands of small blocks (JSON values, strings, SQLite's cells and journal chunks); through
// dlmalloc's own paths they were about a seventh of its time in WebAssembly. Natively the C
// library's per-thread cache does the same, so this file is only in the WebAssembly link.
//
// Every block is still one dlmalloc made, so realloc, calloc, memalign and malloc_usable_size
// (left to dlmalloc) stay right for any pointer. The module has one thread.
#include <malloc.h>

#include <cstddef>
#include <cstdint>

extern "C" void* emscripten_builtin_malloc(std::size_t size);
extern "C" void emscripten_builtin_free(void* block);

namespace {

constexpr std::size_t kStep = 16;
// Up to a kilobyte and a little: SQLite's in-memory journal takes pages in chunks of about 1 KiB.
constexpr std::size_t kLargest = 1088;
constexpr std::size_t kClasses = kLargest / kStep + 1;
// What the lists may hold in all; beyond it blocks go back to dlmalloc.
constexpr std::size_t kKeptBytes = std::size_t{2} << 20;

struct Kept {
    Kept* next;
};

Kept* lists[kClasses];
std::size_t keptBytes = 0;

}  // namespace

// List c holds blocks of at least c * kStep usable bytes, so a request rounded up to a whole step
// takes any block on its list.
extern "C" void* malloc(std::size_t size) {
    const std::size_t c = size == 0 ? 1 : (size + kStep - 1) / kStep;
    if (c >= kClasses) return emscripten_builtin_malloc(size);
    if (Kept* block = lists[c]) {
        lists[c] = block->next;
        keptBytes -= c * kStep;
        return block;
    }
    return emscripten_builtin_malloc(c * kStep);
}

extern "C" void free(void* pointer) {
    if (!pointer) return;
    const std::size_t c = malloc_usable_size(pointer) / kStep;
    if (c > 0 && c < kClasses && keptBytes + c * kStep <= kKeptBytes) {
        auto* block = static_cast<Kept*>(pointer);
        block->next = lists[c];
        lists[c] = block;
        keptBytes += c * kStep;
        return;
    }
    emscripten_builtin_free(pointer);
}
