// Shared by the native benchmarks: timing a call, calling an operation through the registry (so
// JSON in and out is counted as the web view pays it), and reading an image file.
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/registry.h"

namespace svbench {

using sv::json;

struct Timing {
    double median;
    double min;
};

// Median and fastest of `runs` calls after three warm-up calls; the fastest shows the cost
// without other processes taking the processor.
inline Timing timeCalls(int runs, const std::function<void()>& f) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 3; ++i) f();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

inline json call(sv::Core& s, const std::string& name, const json& args) {
    const json envelope = json::parse(sv::operations().call(s, name, args.dump()));
    if (!envelope.value("ok", false))
        throw std::runtime_error(name + ": " + envelope.value("error", std::string("failed")));
    return envelope["result"];
}

inline sv::Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return sv::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace svbench
