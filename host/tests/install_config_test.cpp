#include "install_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "access/pin_verifier.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace sv::host {
namespace {

using test::readText;
using test::TempDir;
using test::writeText;

class InstallConfig : public ::testing::Test {
  protected:
    TempDir tmp;
    fs::path config = tmp.path() / "config" / "com.storvane.pos";
    std::shared_ptr<sv::CryptoPort> crypto = sv::defaultPorts().crypto;
};

TEST_F(InstallConfig, ValidPinsAreKeptOnlyAsVerifiers) {
    const auto result = applyInitialPins(std::string("1111,2222,3333"), config, *crypto);
    ASSERT_EQ(result.outcome, InstallOutcome::Written) << result.message;

    const std::string text = readText(config / "install.json");
    for (const char* pin : {"1111", "2222", "3333"}) EXPECT_EQ(text.find(pin), std::string::npos);
    const auto doc = nlohmann::json::parse(text);
    ASSERT_EQ(doc.size(), 1u);
    const auto& pins = doc.at("initialPins");
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_TRUE(sv::pinMatches(*crypto, "1111", pins.at("owner")));
    EXPECT_TRUE(sv::pinMatches(*crypto, "2222", pins.at("admin")));
    EXPECT_TRUE(sv::pinMatches(*crypto, "3333", pins.at("cashier")));
    EXPECT_FALSE(sv::pinMatches(*crypto, "2222", pins.at("owner")));
    EXPECT_EQ(fs::status(config / "install.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(InstallConfig, BadPinsAreRefusedWithTheCoreMessageAndNothingIsWritten) {
    const std::pair<std::string, std::string> cases[] = {
        {"111,2222,3333", "Each PIN must be exactly 4 digits"},
        {"1111,2222,33a3", "Each PIN must be exactly 4 digits"},
        {"1111,2222", "Each PIN must be exactly 4 digits"},
        {"1111,2222,3333,4444", "Each PIN must be exactly 4 digits"},
        {"", "Each PIN must be exactly 4 digits"},
        {"1111, 2222,3333", "Each PIN must be exactly 4 digits"},
        {"1111,1111,3333", "The three PINs must be different"},
        {"1111,2222,1111", "The three PINs must be different"},
    };
    for (const auto& [pins, message] : cases) {
        SCOPED_TRACE(pins);
        const auto result = applyInitialPins(pins, config, *crypto);
        EXPECT_EQ(result.outcome, InstallOutcome::Refused);
        EXPECT_EQ(result.message, message);
        EXPECT_FALSE(fs::exists(config / "install.json"));
    }
}

TEST_F(InstallConfig, AnExistingSetUpIsLeftAlone) {
    writeText(config / "install.json", R"({"initialPins":{"owner":"kept"}})");
    EXPECT_EQ(applyInitialPins(std::string("1111,2222,3333"), config, *crypto).outcome,
              InstallOutcome::AlreadyInstalled);
    EXPECT_EQ(readText(config / "install.json"), R"({"initialPins":{"owner":"kept"}})");
    EXPECT_EQ(applyInitialPins(std::nullopt, config, *crypto).outcome,
              InstallOutcome::NotRequested);
}

}  // namespace
}  // namespace sv::host
