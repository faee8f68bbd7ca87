#pragma once
// What the window benchmarks share: one QApplication on the offscreen
// platform with the screens a benchmark names, and this process's CPU time.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>

namespace tallix::qt::bench {

// `screens` is the offscreen platform's list, e.g. {"name": "A", "x": 0, ...}.
inline QApplication& App(const char* name, const std::string& screens) {
  static QApplication* app = [&] {
    const auto config = std::filesystem::temp_directory_path() /
                        (std::string(name) + "_" + std::to_string(getpid()) + ".json");
    std::ofstream(config) << R"({"screens": [)" << screens << "]}";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    auto* a = new QApplication(argc, argv);
    std::filesystem::remove(config);
    return a;
  }();
  return *app;
}

// User and system CPU of this process so far, in milliseconds.
inline double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

}  // namespace tallix::qt::bench
