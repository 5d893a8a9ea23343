// Native adapters: OpenSSL for crypto, standard error for the log, the system clock.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <iostream>
#include <stdexcept>

#include "ports/ports.h"

namespace sv {
namespace {

class OpenSslCrypto : public CryptoPort {
  public:
    Bytes randomBytes(std::size_t count) override {
        Bytes out(count);
        // A zero count skips the call and gives an empty result. A result other than 1 throws, so
        // a buffer that was not filled with random bytes never reaches the caller.
        if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
            throw std::runtime_error("Secure random source unavailable");
        return out;
    }
    Bytes pbkdf2Sha256(const std::string& password, const Bytes& salt, int iterations,
                       std::size_t length) override {
        Bytes out(length);
        // Password and salt go in with explicit lengths, so zero bytes inside them count.
        if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                              static_cast<int>(salt.size()), iterations, EVP_sha256(),
                              static_cast<int>(length), out.data()) != 1)
            throw std::runtime_error("PBKDF2 failed");
        return out;
    }
    Bytes hmacSha1(const Bytes& key, const Bytes& message) override {
        // The buffer has room for OpenSSL's largest digest; HMAC reports the length written, and
        // the resize below cuts it to SHA-1's 20 bytes.
        Bytes out(EVP_MAX_MD_SIZE);
        unsigned int len = 0;
        if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), message.data(),
                  message.size(), out.data(), &len))
            throw std::runtime_error("HMAC failed");
        out.resize(len);
        return out;
    }
};

class StderrLog : public LogPort {
  public:
    void write(LogLevel level, const std::string& line) override {
        // Indexed by the number of the LogLevel, so the names must keep the enum's order and a new
        // level needs one here.
        static const char* names[] = {"info", "warn", "error"};
        std::cerr << "[" << names[static_cast<int>(level)] << "] " << line << '\n';
    }
};

class SystemClock : public ClockPort {
  public:
    std::int64_t nowUtcSeconds() override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

Ports defaultPorts() {
    // The order is that of the fields in Ports. The generator starts from its default seed, so its
    // draws repeat from run to run until seed() is called.
    return Ports{std::make_shared<OpenSslCrypto>(), std::make_shared<StderrLog>(),
                 std::make_shared<SystemClock>(), std::make_shared<SplitMixRandom>(),
                 std::make_shared<RupeeFormatter>()};
}

}  // namespace sv
