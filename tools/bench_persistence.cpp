// Persistence figures of the native core for one database image: its size, opening it as the
// application does, serialising it, and one full save to a disk file (atomic replacement).
//
//   storvane-bench-persistence IMAGE.sqlite [--runs N]
// Prints one JSON object; tools/bench/persistence.mjs sets it beside the WebAssembly figures.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "common/core.h"
#include "data/open.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double medianMs(int runs, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Write aside, flush, rename: the way the host replaces the database file.
void saveAtomically(const std::filesystem::path& file, const sv::Bytes& image) {
    const auto tmp = file.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error(std::strerror(errno));
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n < 0) throw std::runtime_error(std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    std::filesystem::rename(tmp, file);
    const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: storvane-bench-persistence IMAGE.sqlite [--runs N]\n";
        return 2;
    }
    int runs = 5;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    std::ifstream in(argv[1], std::ios::binary);
    const sv::Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.empty()) {
        std::cerr << "storvane-bench-persistence: cannot read " << argv[1] << '\n';
        return 1;
    }

    sv::Ports ports = sv::defaultPorts();
    ports.log = std::make_shared<sv::MemoryLog>();
    sv::Core core(ports);
    core.setInitialPins({"bench-owner", "bench-admin", "bench-cashier"});

    const double openMs = medianMs(runs, [&] { sv::openStoredDatabase(core, image); });
    sv::Bytes saved;
    const double serialiseMs = medianMs(runs, [&] { saved = core.db().exportImage(); });
    const auto dir = std::filesystem::temp_directory_path() / "storvane-bench";
    std::filesystem::create_directories(dir);
    const double diskMs = medianMs(runs, [&] { saveAtomically(dir / "storvane.sqlite", saved); });
    std::filesystem::remove_all(dir);

    std::printf(
        "{\"imageBytes\":%zu,\"openMs\":%.2f,\"serialiseMs\":%.2f,\"diskSaveMs\":%.2f,\"runs\":%d}"
        "\n",
        image.size(), openMs, serialiseMs, diskMs, runs);
    return 0;
}
