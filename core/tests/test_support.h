// Shared pieces of the core tests: a core over test ports with a fresh database per case.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "access/pin_verifier.h"
#include "common/core.h"
#include "ports/ports.h"

namespace svtest {

// Fast and deterministic stand-in for the OpenSSL adapter: counter bytes and a mixing hash.
class FakeCrypto : public sv::CryptoPort {
  public:
    sv::Bytes randomBytes(std::size_t count) override {
        sv::Bytes out(count);
        for (auto& b : out) b = static_cast<std::uint8_t>(next_++);
        return out;
    }
    sv::Bytes pbkdf2Sha256(const std::string& password, const sv::Bytes& salt, int iterations,
                           std::size_t length) override {
        std::uint64_t h = 1469598103934665603ULL;
        auto mix = [&h](std::uint8_t b) { h = (h ^ b) * 1099511628211ULL; };
        for (char c : password) mix(static_cast<std::uint8_t>(c));
        mix(0);
        for (auto b : salt) mix(b);
        for (int s = 0; s < 32; s += 8) mix(static_cast<std::uint8_t>(iterations >> s));
        sv::SplitMixRandom expand(h);
        sv::Bytes out(length);
        for (auto& b : out) b = static_cast<std::uint8_t>(expand.next());
        return out;
    }
    sv::Bytes hmacSha1(const sv::Bytes& key, const sv::Bytes& message) override {
        std::string joined(key.begin(), key.end());
        return pbkdf2Sha256(joined, message, 1, 20);
    }

  private:
    unsigned next_ = 1;
};

// Counts the slow hashes, so a test can tell how many verifiers were tried, or that none were.
class CountingCrypto : public FakeCrypto {
  public:
    sv::Bytes pbkdf2Sha256(const std::string& password, const sv::Bytes& salt, int iterations,
                           std::size_t length) override {
        ++pbkdf2Calls;
        return FakeCrypto::pbkdf2Sha256(password, salt, iterations, length);
    }
    int pbkdf2Calls = 0;
};

// The message of the exception of type E that `f` throws, or "(no error)" when it throws none.
// An exception of another type fails the test through gtest.
template <typename E = sv::Error, typename F>
std::string errorOf(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

inline constexpr const char* kOwnerPin = "4821";
inline constexpr const char* kAdminPin = "7305";
inline constexpr const char* kCashierPin = "1946";

// One core as the interface sees it: test ports, the installation's initial PINs, no database
// open until a test opens one.
class Core : public sv::Core {
  public:
    explicit Core(std::shared_ptr<sv::CryptoPort> crypto = std::make_shared<FakeCrypto>(),
                  std::shared_ptr<sv::MemoryLog> memoryLog = std::make_shared<sv::MemoryLog>())
        : sv::Core(sv::Ports{crypto, memoryLog, std::make_shared<sv::FixedClock>(1718000000),
                             std::make_shared<sv::SplitMixRandom>(42),
                             std::make_shared<sv::RupeeFormatter>()}),
          log(std::move(memoryLog)) {
        setInitialPins(sv::makeInitialPins(*crypto, kOwnerPin, kAdminPin, kCashierPin));
    }

    sv::CryptoPort& crypto() { return *ports().crypto; }

    // Log lines that begin with the prefix, in order.
    std::vector<std::string> lines(const std::string& prefix = "") const {
        std::vector<std::string> out;
        for (const auto& l : log->lines)
            if (l.text.compare(0, prefix.size(), prefix) == 0) out.push_back(l.text);
        return out;
    }
    std::vector<std::string> lines(sv::LogLevel level, const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log->lines)
            if (l.level == level && l.text.compare(0, prefix.size(), prefix) == 0)
                out.push_back(l.text);
        return out;
    }

    std::shared_ptr<sv::MemoryLog> log;
};

}  // namespace svtest
