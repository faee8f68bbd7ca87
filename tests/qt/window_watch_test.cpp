// The window's change watch on the offscreen platform: a write to the
// database brings a pass (the caption and grid move on) long before the
// timer's ten seconds, and a file that keeps changing is left alone until it
// stays still.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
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
void Rewrite(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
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

  // Written every 60 ms for a second and a half: no pass while it changes,
  // one soon after it stops.
  const std::size_t settled = transfer.puts.size();
  QElapsedTimer churn;
  churn.start();
  while (churn.elapsed() < 1500) {
    Rewrite(Bws());
    ProcessUntil([] { return false; }, 60);
    EXPECT_EQ(transfer.puts.size(), settled) << "a pass after " << churn.elapsed() << " ms";
  }
  since.restart();
  ASSERT_TRUE(ProcessUntil([&] { return transfer.puts.size() > settled; }, 5000));
  EXPECT_LT(since.elapsed(), 1500);
  EXPECT_EQ(form.windowTitle(), "Rankings:  Tuesday Pairs ; Round 3");
  std::printf("write to window: %lld ms\n", static_cast<long long>(shown_ms));
}

}  // namespace
}  // namespace tallix::qt
