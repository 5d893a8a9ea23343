/*
 * Looks up embedded files by exact path and unpacks them on request; each call to decompress does
 * the work anew, as nothing is cached.
 */
#include "resources.h"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

namespace sv::host {

const EmbeddedResource* ResourceTable::find(std::string_view path) const {
    // The search gives the first entry not below `path`, possibly a neighbour, hence the equality
    // test.
    const auto* it = std::lower_bound(
        begin(), end(), path,
        [](const EmbeddedResource& r, std::string_view p) { return std::string_view(r.path) < p; });
    return it != end() && std::string_view(it->path) == path ? it : nullptr;
}

std::string decompress(const EmbeddedResource& resource) {
    std::string out(resource.originalSize, '\0');
    // Buffer capacity going in, bytes written coming out; a shorter result counts as damage.
    std::size_t decoded = out.size();
    const auto result =
        BrotliDecoderDecompress(resource.size, reinterpret_cast<const std::uint8_t*>(resource.data),
                                &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != resource.originalSize)
        throw std::runtime_error(std::string("damaged embedded resource ") + resource.path);
    return out;
}

}  // namespace sv::host
