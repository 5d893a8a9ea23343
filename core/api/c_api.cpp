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

sv::Core& runningCore() {
    static std::unique_ptr<sv::Core> s = std::make_unique<sv::Core>(sv::defaultPorts());
    return *s;
}

std::string responseBuffer;
sv::Bytes imageToOpen;

int respond(std::string text) {
    responseBuffer = std::move(text);
    return static_cast<int>(responseBuffer.size());
}

int respondEnvelope(const sv::json& envelope) {
    return respond(envelope.dump(-1, ' ', false, sv::json::error_handler_t::replace));
}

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
    return respond(sv::operations().call(runningCore(), operation ? operation : "",
                                         argsJson ? argsJson : "[]"));
}

std::uint8_t* sv_image_buffer(int length) {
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
        const sv::Bytes image = runningCore().db().exportImage();
        return respond(std::string(image.begin(), image.end()));
    } catch (const std::exception& e) {
        respond(e.what());
        return -1;
    }
}

int sv_take_pages() {
    try {
        const sv::Bytes batch = runningCore().db().takePages();
        return respond(std::string(batch.begin(), batch.end()));
    } catch (const std::exception& e) {
        respond(e.what());
        return -1;
    }
}

const std::uint8_t* sv_response() {
    return reinterpret_cast<const std::uint8_t*>(responseBuffer.data());
}

void sv_release() {
    std::string().swap(responseBuffer);
}

void* sv_alloc(int size) {
    return std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1);
}
void sv_free(void* pointer) {
    std::free(pointer);
}
}
