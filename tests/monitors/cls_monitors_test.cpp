// The monitor scan on in-memory screens: order, keys, the fallback monitor
// and the failures that must not break the list.
#include "monitors/cls_monitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_time_error.h"
#include "fakes/fake_screens.h"

namespace tallix {
namespace {

using screens::FakeMonitor;
using screens::FakeScreens;
using screens::Rect;

// What ExpectList checks at one position: the key the collection holds there and the bounds that
// monitor reports.
struct Expected {
  std::string key;
  Rect bounds;
};

// Builds a fake monitor; work stays all zero unless given, so only tests that pass it can check a
// work area.
FakeMonitor Mon(screens::MonitorHandle handle, Rect bounds, bool primary = false, Rect work = {}) {
  FakeMonitor m;
  m.handle = handle;
  m.monitor = bounds;
  m.work = work;
  m.primary = primary;
  return m;
}

// A monitor that probes still find but whose information query fails, so its record has no bounds.
FakeMonitor Failing(screens::MonitorHandle handle, Rect bounds) {
  FakeMonitor m = Mon(handle, bounds);
  m.info_fails = true;
  return m;
}

// Checks the count, then each position in turn: the key, the handle written in decimal (which must
// equal the key), the four edges, and width and height derived from those edges.
void ExpectList(clsMonitors& list, const std::vector<Expected>& expected) {
  const auto& monitors = *list.Monitors();
  ASSERT_EQ(monitors.Count(), static_cast<int>(expected.size()));
  // Collection positions start at 1 while expected starts at 0, hence i - 1.
  for (int i = 1; i <= monitors.Count(); ++i) {
    SCOPED_TRACE("position " + std::to_string(i));
    const Expected& e = expected[static_cast<std::size_t>(i - 1)];
    const clsMonitor& m = *monitors.Item(i);
    EXPECT_EQ(monitors.Key(i), e.key);
    EXPECT_EQ(std::to_string(m.Handle()), e.key);
    EXPECT_EQ(m.Left(), e.bounds.left);
    EXPECT_EQ(m.Top(), e.bounds.top);
    EXPECT_EQ(m.Right(), e.bounds.right);
    EXPECT_EQ(m.Bottom(), e.bounds.bottom);
    EXPECT_EQ(m.Width(), e.bounds.right - e.bounds.left);
    EXPECT_EQ(m.Height(), e.bounds.bottom - e.bounds.top);
  }
}

TEST(MonitorScan, NoMultiMonitorSupportGivesTheFallbackMonitor) {
  FakeScreens screens({Mon(65537, {0, 0, 1280, 1024}, true)});
  // A monitor count of 0 makes the scan skip probing and list one fallback monitor under key "0".
  screens.SetMetric(screens::SM_CMONITORS, 0);
  // What the virtual-desktop metrics say must not matter then.
  screens.SetMetric(screens::SM_XVIRTUALSCREEN, -500);
  screens.SetMetric(screens::SM_CXVIRTUALSCREEN, 9999);
  clsMonitors list(screens);

  // The fallback takes the primary's 1280x1024 at the origin for its bounds, its work area and the
  // desktop, ignoring the -500 and 9999 metrics set above.
  ExpectList(list, {{"0", {0, 0, 1280, 1024}}});
  const clsMonitor& m = *list.Monitors()->Item("0");
  EXPECT_EQ(m.WorkLeft(), 0);
  EXPECT_EQ(m.WorkTop(), 0);
  EXPECT_EQ(m.WorkRight(), 1280);
  EXPECT_EQ(m.WorkBottom(), 1024);
  EXPECT_EQ(list.DesktopLeft(), 0);
  EXPECT_EQ(list.DesktopTop(), 0);
  EXPECT_EQ(list.DesktopWidth(), 1280);
  EXPECT_EQ(list.DesktopHeight(), 1024);
  // The fallback path never probes.
  EXPECT_TRUE(screens.Probes().empty());
}

struct LayoutCase {
  const char* name;
  std::vector<FakeMonitor> monitors;
  std::vector<Expected> expected;
};

class MonitorOrder : public testing::TestWithParam<LayoutCase> {};

// Monitors are listed in the order the probe grid first hits them: rows top to bottom, and left to
// right within a row.
TEST_P(MonitorOrder, FollowsTheFirstProbeHit) {
  FakeScreens screens(GetParam().monitors);
  clsMonitors list(screens);
  ExpectList(list, GetParam().expected);
}

// Cells are 640x480 and probes sit at cell centres (320, 960, 1600, 2240, ... across; 240, 720,
// ... down). In "SmallestListedMonitor" the probe at (2240, 240) falls inside 1930..2570 by
// 100..580. In "MonitorBetweenProbesIsMissed" the monitor spans 1920..2240 by 0..240, so the
// nearest probe, (2240, 240), sits on its right and bottom edges and does not count as inside.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorOrder,
    testing::Values(
        LayoutCase{"SecondRightOfPrimary",
                   {Mon(65537, {0, 0, 1920, 1080}, true), Mon(65539, {1920, 0, 3840, 1080})},
                   {{"65537", {0, 0, 1920, 1080}}, {"65539", {1920, 0, 3840, 1080}}}},
        LayoutCase{"SecondLeftOfPrimary",
                   {Mon(65537, {0, 0, 1920, 1080}, true), Mon(65539, {-1920, 0, 0, 1080})},
                   {{"65539", {-1920, 0, 0, 1080}}, {"65537", {0, 0, 1920, 1080}}}},
        LayoutCase{"SecondAbovePrimary",
                   {Mon(11, {0, 0, 1920, 1080}, true), Mon(22, {0, -1200, 1600, 0})},
                   {{"22", {0, -1200, 1600, 0}}, {"11", {0, 0, 1920, 1080}}}},
        // The lower monitor reaches further left but the upper one is hit in an earlier row.
        LayoutCase{
            "UpperRowBeforeLeftColumn",
            {Mon(1, {0, 0, 1920, 1080}, true), Mon(2, {-1280, 600, 0, 1624}),
             Mon(3, {1920, 0, 2560, 480})},
            {{"1", {0, 0, 1920, 1080}}, {"3", {1920, 0, 2560, 480}}, {"2", {-1280, 600, 0, 1624}}}},
        // Exactly one cell in size and off the probe grid's phase: still hit once.
        LayoutCase{"SmallestListedMonitor",
                   {Mon(1, {0, 0, 1920, 1080}, true), Mon(2, {1930, 100, 2570, 580})},
                   {{"1", {0, 0, 1920, 1080}}, {"2", {1930, 100, 2570, 580}}}},
        // Narrower than a cell and placed between probe columns: no probe lands on it.
        LayoutCase{"MonitorBetweenProbesIsMissed",
                   {Mon(1, {0, 0, 1920, 1080}, true), Mon(2, {1920, 0, 2240, 240})},
                   {{"1", {0, 0, 1920, 1080}}}},
        LayoutCase{"NegativeHandleKey",
                   {Mon(-65537, {0, 0, 1024, 768}, true)},
                   {{"-65537", {0, 0, 1024, 768}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each probe is a one-pixel rectangle at a cell centre. The loops stop at the desktop width and
// height used as coordinates, and they include that end point.
TEST(MonitorScan, ProbesCellCentresUpToTheDesktopSizeAsCoordinates) {
  FakeScreens screens({Mon(1, {0, 0, 1920, 1080}, true), Mon(2, {1920, 0, 3840, 1080})});
  clsMonitors list(screens);

  std::vector<Rect> expected;
  // y takes 0, 480 and 960 (three rows); x takes 0 to 3840 in steps of 640 (seven columns).
  for (int y = 0; y <= 1080; y += 480)
    for (int x = 0; x <= 3840; x += 640) expected.push_back({x + 320, y + 240, x + 321, y + 241});
  EXPECT_EQ(screens.Probes(), expected);
  // 3 rows × 7 columns = 21 probes.
  EXPECT_EQ(screens.Probes().size(), 21u);
}

// The desktop spans all monitors: left -1920, top -300, width 1920 - (-1920) = 3840, height 1080 -
// (-300) = 1380.
TEST(MonitorScan, NegativeDesktopOriginShiftsTheGrid) {
  FakeScreens screens({Mon(1, {0, 0, 1920, 1080}, true), Mon(2, {-1920, -300, 0, 780})});
  clsMonitors list(screens);
  EXPECT_EQ(list.DesktopLeft(), -1920);
  EXPECT_EQ(list.DesktopTop(), -300);
  EXPECT_EQ(list.DesktopWidth(), 3840);
  EXPECT_EQ(list.DesktopHeight(), 1380);

  const auto& probes = screens.Probes();
  ASSERT_FALSE(probes.empty());
  // The first probe is the origin plus half a cell: -1920 + 320 = -1600 and -300 + 240 = -60.
  EXPECT_EQ(probes.front(), (Rect{-1600, -60, -1599, -59}));
  // Rows run from -300 to 1380 and columns from -1920 to 3840, both inclusive.
  EXPECT_EQ(probes.size(), 4u * 10u);
  // Rows start at -300, 180, 660 and 1140, and the last row's centre is 1140 + 240 = 1380. Columns
  // run from -1920 up to 3840, where 3840 is the width used as a coordinate rather than the right
  // edge; the last column's centre is 3840 + 320 = 4160.
  EXPECT_EQ(probes.back(), (Rect{4160, 1380, 4161, 1381}));
}

// The failing monitor keeps its handle as the key but reports zeros for its bounds and its work
// area.
TEST(MonitorScan, FailedInformationQueryStillListsTheHandle) {
  FakeScreens screens({Mon(1, {0, 0, 1920, 1080}, true), Failing(2, {1920, 0, 3840, 1080})});
  clsMonitors list(screens);
  ExpectList(list, {{"1", {0, 0, 1920, 1080}}, {"2", {0, 0, 0, 0}}});
  EXPECT_EQ(list.Monitors()->Item(2)->WorkRight(), 0);
}

// The work area is copied from the work rectangle, while Width and Height come from the full
// bounds: 3200 - 1920 = 1280.
TEST(MonitorScan, WorkAreaComesFromTheWorkRectangle) {
  FakeScreens screens({Mon(7, {0, 0, 1920, 1080}, true, {0, 0, 1920, 1040}),
                       Mon(8, {1920, 0, 3200, 1024}, false, {1984, 0, 3200, 1024})});
  clsMonitors list(screens);
  const auto& second = *list.Monitors()->Item(2);
  EXPECT_EQ(second.WorkLeft(), 1984);
  EXPECT_EQ(second.WorkTop(), 0);
  EXPECT_EQ(second.WorkRight(), 3200);
  EXPECT_EQ(second.WorkBottom(), 1024);
  EXPECT_EQ(list.Monitors()->Item(1)->WorkBottom(), 1040);
  EXPECT_EQ(second.Width(), 1280);
  EXPECT_EQ(second.Height(), 1024);
}

// Without the information function nothing is filled in, not even the handle.
TEST(MonitorScan, MissingInformationFunctionListsEmptyRecords) {
  FakeScreens screens({Mon(1, {0, 0, 1920, 1080}, true), Mon(2, {1920, 0, 3840, 1080})});
  // Probes still supply both handles as keys, but no record is filled in.
  screens.LackGetMonitorInfo();
  clsMonitors list(screens);
  const auto& monitors = *list.Monitors();
  ASSERT_EQ(monitors.Count(), 2);
  EXPECT_EQ(monitors.Key(1), "1");
  EXPECT_EQ(monitors.Key(2), "2");
  for (const auto& m : monitors) {
    EXPECT_EQ(m->Handle(), 0);
    EXPECT_EQ(m->Right(), 0);
    EXPECT_EQ(m->Width(), 0);
  }
}

// A failed probe answers -1, which names no monitor: nothing is listed for it.
TEST(MonitorScan, FailedProbesListNothing) {
  FakeScreens screens({Mon(1, {0, 0, 1920, 1080}, true)});
  // Every probe answers -1, so the list stays empty and "-1" never becomes a key.
  screens.LackMonitorFromRect();
  clsMonitors list(screens);
  EXPECT_EQ(list.Monitors()->Count(), 0);
  EXPECT_FALSE(list.Monitors()->Contains("-1"));
}

// The desktop height is 1080, so rows start at 0, 480 and 960; left and width are read again for
// every row.
TEST(MonitorScan, DesktopBoundsAreReadAfreshAndRowBoundsPerRow) {
  FakeScreens screens({Mon(1, {0, 0, 1920, 1080}, true)});
  clsMonitors list(screens);
  // Three rows: top and height once, left and width at each row.
  EXPECT_EQ(screens.MetricCalls(screens::SM_YVIRTUALSCREEN), 1);
  EXPECT_EQ(screens.MetricCalls(screens::SM_CYVIRTUALSCREEN), 1);
  EXPECT_EQ(screens.MetricCalls(screens::SM_XVIRTUALSCREEN), 3);
  EXPECT_EQ(screens.MetricCalls(screens::SM_CXVIRTUALSCREEN), 3);

  // The desktop properties query the metrics on each call, so a changed metric shows without
  // Refresh.
  screens.SetMetric(screens::SM_XVIRTUALSCREEN, -42);
  EXPECT_EQ(list.DesktopLeft(), -42);
  // With the monitor count at 0 they fall back to the primary monitor's bounds.
  screens.SetMetric(screens::SM_CMONITORS, 0);
  EXPECT_EQ(list.DesktopLeft(), 0);
  EXPECT_EQ(list.DesktopWidth(), 1920);
}

TEST(MonitorScan, RefreshReplacesTheCollection) {
  FakeScreens screens({Mon(1, {0, 0, 1920, 1080}, true), Mon(2, {1920, 0, 3840, 1080})});
  clsMonitors list(screens);
  auto before = list.Monitors();
  // Refresh builds a new collection; the old pointer still holds its two monitors.
  list.Refresh();
  EXPECT_NE(list.Monitors(), before);
  EXPECT_EQ(before->Count(), 2);
  ExpectList(list, {{"1", {0, 0, 1920, 1080}}, {"2", {1920, 0, 3840, 1080}}});
}

// Each point is asked for as a one-pixel rectangle, and the given flags are passed through.
TEST(GetMonitorFromXYPoint, AsksForOnePixelWithTheGivenFlags) {
  FakeScreens screens({Mon(1, {0, 0, 1920, 1080}, true), Mon(2, {1920, 0, 3840, 1080})});
  clsMonitors list(screens);
  EXPECT_EQ(list.GetMonitorFromXYPoint(1919, 1079, screens::MONITOR_DEFAULTTONULL), 1);
  EXPECT_EQ(list.GetMonitorFromXYPoint(1920, 0, screens::MONITOR_DEFAULTTONULL), 2);
  // 3840 lies just past the second monitor's right edge, so the answer depends on the flag: 0 for
  // DEFAULTTONULL, primary 1 for DEFAULTTOPRIMARY.
  EXPECT_EQ(list.GetMonitorFromXYPoint(3840, 0, screens::MONITOR_DEFAULTTONULL), 0);
  EXPECT_EQ(list.GetMonitorFromXYPoint(3840, 0, screens::MONITOR_DEFAULTTOPRIMARY), 1);
  EXPECT_EQ(list.GetMonitorFromXYPoint(5000, -10, screens::MONITOR_DEFAULTTONEAREST), 2);
  EXPECT_EQ(screens.Probes().back(), (Rect{5000, -10, 5001, -9}));
  // The pixel's far edge would not be a coordinate.
  EXPECT_EQ(list.GetMonitorFromXYPoint(INT32_MAX, 0, 0), -1);

  screens.LackMonitorFromRect();
  // Without the monitor-from-rectangle function, the answer is -1.
  EXPECT_EQ(list.GetMonitorFromXYPoint(10, 10, 0), -1);
}

// Adding a duplicate key throws error 457 with this message and leaves the items and their order
// unchanged.
TEST(KeyedCollection, DuplicateKeyFailsAndLeavesItUnchanged) {
  MonitorCollection c;
  auto a = std::make_shared<clsMonitor>();
  auto b = std::make_shared<clsMonitor>();
  c.Add(a, "65537");
  c.Add(b, "65539");
  try {
    c.Add(std::make_shared<clsMonitor>(), "65537");
    FAIL() << "duplicate key added";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number, 457);
    EXPECT_EQ(e.Description, "This key is already associated with an element of this collection");
  }
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item(1), a);
  EXPECT_EQ(c.Item("65539"), b);

  // Iteration follows insertion order.
  std::vector<std::shared_ptr<clsMonitor>> walked(c.begin(), c.end());
  EXPECT_EQ(walked, (std::vector<std::shared_ptr<clsMonitor>>{a, b}));

  // With two items, positions 0 and 3 are out of range; a key that is not held also throws.
  for (int bad : {0, 3}) {
    try {
      c.Item(bad);
      FAIL() << "position " << bad;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Number, err::kSubscript);
    }
  }
  EXPECT_THROW(c.Item("1"), RunTimeError);
  // Removing position 1 moves b up to position 1 and frees its key, so re-adding a appends it at
  // position 2.
  c.Remove(1);
  EXPECT_EQ(c.Item(1), b);
  c.Add(a, "65537");  // the key is free again
  EXPECT_EQ(c.Item(2), a);
}

}  // namespace
}  // namespace tallix
