// Interfaces to the outside world that differ between the native and the WebAssembly build.
// Business code reaches crypto, logging, time, randomness and amount text only through these.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sv {

using Bytes = std::vector<std::uint8_t>;

class CryptoPort {
  public:
    virtual ~CryptoPort() = default;
    virtual Bytes randomBytes(std::size_t count) = 0;
    virtual Bytes pbkdf2Sha256(const std::string& password, const Bytes& salt, int iterations,
                               std::size_t length) = 0;
    virtual Bytes hmacSha1(const Bytes& key, const Bytes& message) = 0;
};

enum class LogLevel { Info, Warning, Error };

class LogPort {
  public:
    virtual ~LogPort() = default;
    virtual void write(LogLevel level, const std::string& line) = 0;
};

// Wall clock as UTC seconds since the epoch; tests fix it.
class ClockPort {
  public:
    virtual ~ClockPort() = default;
    virtual std::int64_t nowUtcSeconds() = 0;
};

// Non-secret draws (demo data, coupon code letters); seedable so tests repeat.
class RandomPort {
  public:
    virtual ~RandomPort() = default;
    virtual void seed(std::uint64_t value) = 0;
    virtual std::uint64_t next() = 0;
    // Uniform in [0, bound).
    std::uint64_t below(std::uint64_t bound) { return bound == 0 ? 0 : next() % bound; }
};

// Text of an amount as stored notes and messages show it ("₹1,180.00" in rupee mode).
class AmountFormatterPort {
  public:
    virtual ~AmountFormatterPort() = default;
    virtual std::string format(double rupees) = 0;
};

struct Ports {
    std::shared_ptr<CryptoPort> crypto;
    std::shared_ptr<LogPort> log;
    std::shared_ptr<ClockPort> clock;
    std::shared_ptr<RandomPort> random;
    std::shared_ptr<AmountFormatterPort> amount;

    void info(const std::string& line) const { log->write(LogLevel::Info, line); }
    void warn(const std::string& line) const { log->write(LogLevel::Warning, line); }
    void error(const std::string& line) const { log->write(LogLevel::Error, line); }
};

// The adapters of the build being compiled (native or WebAssembly).
Ports defaultPorts();

// Shared pieces of the adapters.
class SplitMixRandom : public RandomPort {
  public:
    explicit SplitMixRandom(std::uint64_t seed = 0x5eed) : state_(seed) {}
    void seed(std::uint64_t value) override { state_ = value; }
    std::uint64_t next() override;

  private:
    std::uint64_t state_;
};

// Rupee mode: "₹" and Indian digit grouping with two decimals, "-₹1,23,456.70" for negatives.
std::string formatRupees(double rupees);

class RupeeFormatter : public AmountFormatterPort {
  public:
    std::string format(double rupees) override { return formatRupees(rupees); }
};

// Collects lines in memory; tests read them back.
class MemoryLog : public LogPort {
  public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    void write(LogLevel level, const std::string& line) override { lines.push_back({level, line}); }
    std::vector<Line> lines;
};

class FixedClock : public ClockPort {
  public:
    explicit FixedClock(std::int64_t t) : now(t) {}
    std::int64_t nowUtcSeconds() override { return now; }
    std::int64_t now;
};

}  // namespace sv
