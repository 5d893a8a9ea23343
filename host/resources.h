// The interface files compiled into the executable, Brotli-compressed, addressed by absolute path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sv::host {

struct EmbeddedResource {
    const char* path;  // "/index.html"
    const char* mime;
    const char* data;  // Brotli stream
    std::size_t size;
    std::size_t originalSize;
};

// A view over a generated array, sorted by path.
class ResourceTable {
  public:
    ResourceTable() = default;
    ResourceTable(const EmbeddedResource* entries, std::size_t count)
        : entries_(entries), count_(count) {}

    const EmbeddedResource* find(std::string_view path) const;
    const EmbeddedResource* begin() const { return entries_; }
    const EmbeddedResource* end() const { return entries_ + count_; }
    std::size_t size() const { return count_; }

  private:
    const EmbeddedResource* entries_ = nullptr;
    std::size_t count_ = 0;
};

// The resource's original bytes; throws std::runtime_error when the stream is damaged.
std::string decompress(const EmbeddedResource& resource);

// Defined by the generated source of the executable being linked.
ResourceTable applicationResources();

}  // namespace sv::host
