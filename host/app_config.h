// The host's configuration, fixed at build time.
#pragma once

#include <string_view>

namespace sv::host {

// Names the application's folder under each XDG root in AppDirs::fromEnvironment, so a changed
// value makes the host look for existing data in a different place.
inline constexpr std::string_view kIdentifier = "com.storvane.pos";
inline constexpr std::string_view kProductName = "Storvane";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kDescription =
    "Smart Retail Inventory & Customer Retention System";

inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kWindowTitle = "Storvane";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 820;
inline constexpr int kWindowMinWidth = 900;
inline constexpr int kWindowMinHeight = 600;

#ifndef STORVANE_RATES_ORIGIN
// A build may define this beforehand; it must be a quoted string, since kRatesOrigin is built from
// it.
#define STORVANE_RATES_ORIGIN "https://open.er-api.com"
#endif
inline constexpr std::string_view kRatesOrigin = STORVANE_RATES_ORIGIN;

}  // namespace sv::host
