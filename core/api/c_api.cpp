/*
 * Runs one core for the whole module and hands its answers out through a single shared response
 * slot. An entry point that answers stores text, bytes or a borrowed view, sets responseData to it
 * and returns the length, which the caller needs for reading sv_response(). Opening or checking an
 * image takes two steps: sv_image_buffer provides the memory, the caller fills it, and the next
 * call takes it out of imageToOpen. Exceptions from opening, checking and exporting are turned
 * into an error answer here, while those of sv_call are handled in the registry.
 */
#include "api/c_api.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "api/registry.h"
#include "data/backup_check.h"
#include "data/memory_vfs.h"
#include "data/open.h"

namespace {

constexpr int kApiVersion = 2;

// Built on first use and kept until the program ends, so later calls find the same open database
// and pins.
sv::Core& runningCore() {
    static std::unique_ptr<sv::Core> s = std::make_unique<sv::Core>(sv::defaultPorts());
    return *s;
}

// The last answer: text, bytes, or a view of bytes the core keeps, which stays valid until the
// next call. sv_response() points at whichever it is.
std::string responseText;
sv::Bytes responseBytes;
const std::uint8_t* responseData = nullptr;
// Holds the image between sv_image_buffer and the call that consumes it. Both consumers move it
// out with std::exchange, so one image cannot be used twice.
sv::Bytes imageToOpen;

int respond(std::string text) {
    responseText = std::move(text);
    // Must follow the move, since assigning to the string can change where its text lies. The
    // returned length leaves out the closing NUL.
    responseData = reinterpret_cast<const std::uint8_t*>(responseText.c_str());
    return static_cast<int>(responseText.size());
}

int respondBytes(sv::Bytes bytes) {
    responseBytes = std::move(bytes);
    responseData = responseBytes.data();
    return static_cast<int>(responseBytes.size());
}

// No copy of a large image: the caller copies it out before calling in again.
int respondView(const sv::Bytes& bytes) {
    responseData = bytes.data();
    return static_cast<int>(bytes.size());
}

int respondEnvelope(const sv::json& envelope) {
    return respond(envelope.dump(-1, ' ', false, sv::json::error_handler_t::replace));
}

// Null or empty text gives default pins, which openWith then tests with complete(). Malformed JSON
// or a field that is not text throws, and openWith turns that into an error answer.
sv::InitialPins readPins(const char* text) {
    sv::InitialPins pins;
    if (!text || !*text) return pins;
    const auto j = sv::json::parse(text);
    pins.owner = j.value("owner", "");
    pins.admin = j.value("admin", "");
    pins.cashier = j.value("cashier", "");
    return pins;
}

template <typename F>
int openWith(const char* pinsJson, F&& open) {
    auto& s = runningCore();
    try {
        auto pins = readPins(pinsJson);
        if (!pins.complete()) throw sv::Error("Initial PINs are not configured");
        s.setInitialPins(std::move(pins));
        open(s);
        return respondEnvelope({{"ok", true}, {"save", s.takeSaveRequest()}});
    } catch (const std::exception& e) {
        // Any failure closes the database, including pins refused before open ran. The save
        // request is taken and dropped so that it does not show up in the answer to a later call.
        s.db().close();
        s.takeSaveRequest();
        return respondEnvelope({{"ok", false}, {"error", e.what()}});
    }
}

}  // namespace

extern "C" {

int sv_api_version() {
    return kApiVersion;
}

int sv_call(const char* operation, const char* argsJson) {
    // Null pointers are replaced because building a std::string from null is undefined; a null
    // argsJson becomes an empty argument list.
    return respond(sv::operations().call(runningCore(), operation ? operation : "",
                                         argsJson ? argsJson : "[]"));
}

std::uint8_t* sv_image_buffer(int length) {
    // Emptied before allocating, so a failed allocation leaves no earlier image for the next open
    // to pick up.
    imageToOpen = {};
    try {
        imageToOpen = sv::imageBuffer(length > 0 ? static_cast<std::size_t>(length) : 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return imageToOpen.data();
}

int sv_open_image(const char* initialPinsJson) {
    return openWith(initialPinsJson, [&](sv::Core& s) {
        sv::openStoredDatabase(s, std::exchange(imageToOpen, sv::Bytes()));
    });
}

int sv_open_new(int withDemoProducts, const char* initialPinsJson) {
    return openWith(initialPinsJson,
                    [&](sv::Core& s) { sv::createDatabase(s, withDemoProducts != 0); });
}

int sv_check_backup_image() {
    auto& s = runningCore();
    try {
        // The image is moved out before the check, so it is used up whether it is accepted,
        // refused or the check throws. A refusal still answers with ok true; ok false means the
        // check itself failed.
        const auto refusal = sv::checkBackupImage(s, std::exchange(imageToOpen, sv::Bytes()));
        return respondEnvelope({{"ok", true},
                                {"result", refusal ? sv::json(*refusal) : sv::json(nullptr)},
                                {"save", false}});
    } catch (const std::exception& e) {
        return respondEnvelope({{"ok", false}, {"error", e.what()}, {"save", false}});
    }
}

int sv_export_image() {
    try {
        const auto& db = runningCore().db();
        if (const sv::Bytes* committed = db.committedImage()) return respondView(*committed);
        return respondBytes(db.exportImage());
    } catch (const std::exception& e) {
        respond(e.what());
        return -1;
    }
}

int sv_take_pages() {
    try {
        return respondBytes(runningCore().db().takePages());
    } catch (const std::exception& e) {
        respond(e.what());
        return -1;
    }
}

const std::uint8_t* sv_response() {
    // Falls back to the text buffer, so the caller gets a valid pointer even before the first
    // answer or after sv_release().
    return responseData ? responseData
                        : reinterpret_cast<const std::uint8_t*>(responseText.c_str());
}

void sv_release() {
    // Swapping with an empty temporary gives the memory back, where clear() could keep the
    // capacity of a large export. A view is merely forgotten, as its bytes belong to the core.
    std::string().swap(responseText);
    sv::Bytes().swap(responseBytes);
    responseData = nullptr;
}

void* sv_alloc(int size) {
    // Asks for at least one byte, because malloc(0) may return null and would look like running
    // out of memory.
    return std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1);
}
void sv_free(void* pointer) {
    std::free(pointer);
}
}
