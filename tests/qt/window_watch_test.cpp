// The window's change watch on the offscreen platform: a write to the
// database brings a pass (the caption and grid move on) long before the
// timer's ten seconds, and a file that keeps changing is left alone until it
// stays still.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "bws_build.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/qt_form.h"
#include "window_fixture.h"

namespace tallix::qt {
namespace {

namespace fs = std::filesystem;
using testing_app::ProcessUntil;
using namespace std::chrono_literals;

class WindowWatchTest : public testing_window::SessionWindowTest {
 protected:
  // The demo session's results of `round`, as the terminals append them.
  nlohmann::json RoundRows(int round) {
    const fs::path json = drive_c / "full.json";
    const std::string make = "/usr/bin/python3 " TALLIX_SOURCE_DIR
                             "/scripts/demo_session --rounds " +
                             std::to_string(round) + " > " + json.string();
    EXPECT_EQ(std::system(make.c_str()), 0) << make;
    std::ifstream in(json);
    const nlohmann::json session = nlohmann::json::parse(in);
    nlohmann::json rows = {{"ReceivedData", nlohmann::json::array()}};
    for (const auto& row : session["ReceivedData"])
      if (row["Round"] == round) rows["ReceivedData"].push_back(row);
    return rows;
  }
  std::string Bws() const { return (drive_c / "Bridgemate" / "Club.bws").string(); }
};

// The same bytes written over the file again: its times move, its content not.
bool Rewrite(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool whole =
      ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && whole;
}

TEST_F(WindowWatchTest, AWriteIsShownAtOnceAndAFileStillChangingIsLeftToSettle) {
  const nlohmann::json round3 = RoundRows(3);
  ASSERT_FALSE(round3["ReceivedData"].empty());
  auto window = StartWindow(2);
  ASSERT_TRUE(window->StartedUp());
  QtForm& form = window->Form();
  ASSERT_EQ(form.windowTitle(), "Rankings:  Tuesday Pairs ; Round 2");
  const Grid& grid = window->Window().GridRank;
  const std::string top_before = grid.DisplayText(0, 2) + grid.DisplayText(0, 3);
  const std::size_t passes = transfer.puts.size();  // one page upload a pass

  // Round 3 arrives: the next pass comes from the watch, not the 10 s timer.
  QElapsedTimer since;
  jetwriter::AppendBws(Bws(), round3);
  since.start();
  ASSERT_TRUE(ProcessUntil([&] { return transfer.puts.size() > passes; }, 5000));
  const qint64 shown_ms = since.elapsed();
  EXPECT_LT(shown_ms, 1500);
  EXPECT_EQ(form.windowTitle(), "Rankings:  Tuesday Pairs ; Round 3");
  EXPECT_NE(grid.DisplayText(0, 2) + grid.DisplayText(0, 3), top_before);
  EXPECT_EQ(window->Grid().item(0, 3)->text().toStdString(), grid.DisplayText(0, 3));

  // Written every 40 ms for a second and a half (by a thread of its own, so
  // the window's work never spaces the writes): no pass while it changes,
  // one soon after it stops. Only a pause of the writer as long as the
  // settling time (150 ms) could let a pass in between.
  const std::size_t settled = transfer.puts.size();
  std::ifstream in(Bws(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::atomic<bool> writing{true}, written{true};
  std::atomic<long long> longest_pause_ms{0};
  std::thread writer([&] {
    auto last = std::chrono::steady_clock::now();
    while (writing) {
      written = Rewrite(Bws(), bytes) && written;
      const auto now = std::chrono::steady_clock::now();
      const long long pause =
          std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
      if (pause > longest_pause_ms) longest_pause_ms = pause;
      last = now;
      std::this_thread::sleep_for(40ms);
    }
  });
  ProcessUntil([] { return false; }, 1500);
  writing = false;
  writer.join();
  ASSERT_TRUE(written);
  if (longest_pause_ms < 150) {
    EXPECT_EQ(transfer.puts.size(), settled) << "a pass while the file kept changing";
  }
  since.restart();
  ASSERT_TRUE(ProcessUntil([&] { return transfer.puts.size() > settled; }, 5000));
  EXPECT_LT(since.elapsed(), 1500);
  EXPECT_EQ(form.windowTitle(), "Rankings:  Tuesday Pairs ; Round 3");
  std::printf("write to window: %lld ms\n", static_cast<long long>(shown_ms));
}

}  // namespace
}  // namespace tallix::qt
