// WebAssembly adapters: every port calls out to the object the interface hands the module as
// `svPorts` (crypto.getRandomValues, @noble/hashes, console, Date and its amount formatter).
#include <emscripten.h>

#include <cstdlib>
#include <stdexcept>

#include "ports/ports.h"

// clang-format off
EM_JS(void, sv_js_random, (std::uint8_t* out, int n), {
    Module.svPorts.randomBytes(HEAPU8.subarray(out, out + n));
});
// slice gives the port copies of the password and salt instead of views of the module's memory.
// set writes as many bytes as the port returns, so the port must return exactly outLen for the
// caller's buffer to fit.
EM_JS(void, sv_js_pbkdf2, (const char* pw, int pwLen, const std::uint8_t* salt, int saltLen,
                           int iterations, std::uint8_t* out, int outLen), {
    var key = Module.svPorts.pbkdf2Sha256(HEAPU8.slice(pw, pw + pwLen), HEAPU8.slice(salt, salt + saltLen),
                                         iterations, outLen);
    HEAPU8.set(key, out);
});
// No output length is passed: out must have room for the 20 bytes of a SHA-1 digest.
EM_JS(void, sv_js_hmac_sha1, (const std::uint8_t* key, int keyLen, const std::uint8_t* msg, int msgLen,
                              std::uint8_t* out), {
    HEAPU8.set(Module.svPorts.hmacSha1(HEAPU8.slice(key, key + keyLen), HEAPU8.slice(msg, msg + msgLen)), out);
});
// The level crosses as the enum's number, 0 to 2, and the text is read up to its first zero byte.
EM_JS(void, sv_js_log, (int level, const char* text), {
    Module.svPorts.log(level, UTF8ToString(text));
});
// Returned as a double because milliseconds since the epoch do not fit a 32-bit int.
EM_JS(double, sv_js_now_ms, (), {
    return Module.svPorts.nowMs ? Module.svPorts.nowMs() : Date.now();
});
// Returns null when the interface offers no formatter, else a _malloc buffer the caller must free.
// The size is counted in UTF-8 bytes plus the closing zero, since "₹" alone takes three bytes.
EM_JS(char*, sv_js_format_amount, (double rupees), {
    if (!Module.svPorts.formatAmount) return 0;
    var s = Module.svPorts.formatAmount(rupees);
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// clang-format on

namespace sv {
namespace {

class JsCrypto : public CryptoPort {
  public:
    Bytes randomBytes(std::size_t count) override {
        // Sized before the call, because the script fills this memory in place and cannot grow the
        // vector.
        Bytes out(count);
        if (count) sv_js_random(out.data(), static_cast<int>(count));
        return out;
    }
    Bytes pbkdf2Sha256(const std::string& password, const Bytes& salt, int iterations,
                       std::size_t length) override {
        Bytes out(length);
        sv_js_pbkdf2(password.data(), static_cast<int>(password.size()), salt.data(),
                     static_cast<int>(salt.size()), iterations, out.data(),
                     static_cast<int>(length));
        return out;
    }
    Bytes hmacSha1(const Bytes& key, const Bytes& message) override {
        Bytes out(20);
        sv_js_hmac_sha1(key.data(), static_cast<int>(key.size()), message.data(),
                        static_cast<int>(message.size()), out.data());
        return out;
    }
};

class ConsoleLog : public LogPort {
  public:
    void write(LogLevel level, const std::string& line) override {
        sv_js_log(static_cast<int>(level), line.c_str());
    }
};

class JsClock : public ClockPort {
  public:
    std::int64_t nowUtcSeconds() override {
        // The cast drops the fraction, so 1999 ms is second 1.
        return static_cast<std::int64_t>(sv_js_now_ms() / 1000.0);
    }
};

// Follows the display currency of the interface; rupee mode when none is offered.
class JsAmountFormatter : public AmountFormatterPort {
  public:
    std::string format(double rupees) override {
        // The text is copied into a string before its buffer is freed. Only null selects the rupee
        // fallback; an empty text from the interface is returned as it is.
        char* text = sv_js_format_amount(rupees);
        if (!text) return formatRupees(rupees);
        std::string out(text);
        std::free(text);
        return out;
    }
};

}  // namespace

Ports defaultPorts() {
    // The order is that of the fields in Ports. The generator is the same class the native build
    // uses, so one seed gives the same draws in both.
    return Ports{std::make_shared<JsCrypto>(), std::make_shared<ConsoleLog>(),
                 std::make_shared<JsClock>(), std::make_shared<SplitMixRandom>(),
                 std::make_shared<JsAmountFormatter>()};
}

}  // namespace sv
