// The grid layout on the second display and the operator's key commands.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/run_time_error.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_form.h"
#include "fakes/memory_log.h"
#include "ranking/grid_layout.h"
#include "ranking/key_commands.h"
#include "ranking/ranking_columns.h"

namespace tallix {
namespace {

// ---- Layout ----

struct Layout {
  // GridRank_InitColProps reads and sets these: the state, the form, the grid and the two clock
  // bars, with one log line when a second display is laid out.
  SessionState s;
  MemoryForm form;
  Grid grid{RankingGridColumns()};
  PictureBox remain, elapsed;
  MemoryLog log;

  // A second display of w x h pixels right of a primary of pw x ph pixels.
  void Displays(int pw, int ph, int w, int h) {
    // Fifteen twips to a pixel, so a 1920-pixel primary is 28800 twips wide.
    form.primary_width = pw * 15.0;
    form.primary_height = ph * 15.0;
    form.secondary_width = w * 15.0;
    form.secondary_height = h * 15.0;
    s.SecondMonitorWidth = static_cast<int16_t>(w);
    s.SecondMonitorHeight = static_cast<int16_t>(h);
    // No second display (w = 0) leaves its left at 0; otherwise it stands right of the primary, at
    // x = pw.
    s.SecondMonitorLeft = w > 0 ? pw : 0;
  }
  // Moves the second display's corner to (x, y) pixels.
  void SecondAt(int x, int y) {
    s.SecondMonitorLeft = x;
    s.SecondMonitorTop = y;
    form.secondary_left = x * 15.0;
    form.secondary_top = y * 15.0;
  }
  void Run() { GridRank_InitColProps(s, form, grid, remain, elapsed, log); }
};

TEST(GridLayout, SingleDisplayKeepsTheDesignAndWritesNothing) {
  Layout l;
  l.Displays(1920, 1080, 0, 0);
  l.Run();
  // FormWidth is 1920 × 15; the window stands 5 twips past it, and the grid, name columns and bars
  // keep their design sizes.
  EXPECT_EQ(l.s.FormWidth, 28800);
  EXPECT_EQ(l.form.Left(), 28805);
  EXPECT_EQ(l.form.GetWindowState(), WindowState::Maximized);
  EXPECT_EQ(l.grid.Width(), 14865);
  EXPECT_EQ(l.grid.Height(), 10935);
  EXPECT_EQ(l.grid.Column(2).Width, 5160);
  EXPECT_EQ(l.grid.Column(7).Width, 5160);
  EXPECT_EQ(l.remain.Height(), 0);
  EXPECT_FALSE(l.s.LogEnabled);
  EXPECT_TRUE(l.log.lines.empty());
}

TEST(GridLayout, SecondDisplaySizesWindowGridColumnsAndBars) {
  struct Case {
    int primary_w, w, h;
  };
  // Wider and narrower than the grid's design width, and a primary display
  // wider than 32767 twips.
  for (const Case& k : {Case{1920, 1280, 1024}, Case{1920, 800, 600}, Case{2560, 1920, 1080}}) {
    SCOPED_TRACE(k.w);
    Layout l;
    l.Displays(k.primary_w, 1080, k.w, k.h);
    l.remain.SetTop(77);
    l.Run();
    // FormWidth follows the primary, and 2560 px gives 38400 twips, which is past the 16-bit
    // range.
    EXPECT_EQ(l.s.FormWidth, k.primary_w * 15);
    EXPECT_EQ(l.form.Left(), k.primary_w * 15 + 5);
    EXPECT_EQ(l.form.Width(), 15.0 * k.w);
    EXPECT_EQ(l.form.Height(), 15.0 * k.h);
    // From its design left edge the grid reaches the window's inner right edge.
    EXPECT_EQ(l.grid.Left(), 115);
    // The form width less its frame and the grid's 115-twip left; e.g. 1280 px: 19200 − border_x −
    // 115.
    EXPECT_EQ(l.grid.Width(), 15.0 * k.w - l.form.border_x - 115);
    EXPECT_EQ(l.grid.Height(), 15.0 * k.h - l.form.border_y);

    // The growth is split evenly between the two name columns (2 and 7) and may be a half twip.
    const double growth = l.grid.Width() - 14865;
    EXPECT_EQ(l.grid.Column(2).Width, 5160 + growth / 2);
    EXPECT_EQ(l.grid.Column(7).Width, l.grid.Column(2).Width);
    // The columns together grow exactly as the grid does (design total 14775).
    EXPECT_EQ(l.grid.ColumnLeft(8) + l.grid.Column(8).Width, 14775 + growth);
    EXPECT_LT(l.grid.Left() + l.grid.ColumnLeft(8) + l.grid.Column(8).Width, l.form.ScaleWidth());

    // Both bars cover the filler column from top to bottom; their tops stay.
    for (const PictureBox* bar : {&l.remain, &l.elapsed}) {
      // The bars start after columns 0 to 3 (555, 555, the name column, 990), over the filler
      // column 4.
      EXPECT_EQ(bar->Left(), l.grid.Left() + 555 + 555 + l.grid.Column(2).Width + 990);
      EXPECT_EQ(bar->Width(), 255);
      EXPECT_EQ(bar->Height(), l.grid.Height());
    }
    EXPECT_EQ(l.remain.Top(), 77);

    EXPECT_TRUE(l.s.LogEnabled);
    ASSERT_EQ(l.log.lines.size(), 1u);
    // The logged grid height is 420 twips under the form height; 1024 px logs 15360 and 14940.
    EXPECT_EQ(l.log.lines[0], "InitColProps: FormHeight:" + NumberText(15.0f * k.h) +
                                  ", GridHeight:" + NumberText(15.0f * k.h - 420));
  }
}

TEST(GridLayout, TheWindowFillsTheSecondDisplayWhereverItStands) {
  struct Case {
    const char* where;
    int x, y;          // the second display's corner, pixels
    double left, top;  // the window's, twips
  };
  // A 1280 x 1024 display beside a 1920 x 1080 primary. Right of it the
  // window goes just past the primary's maximised width; elsewhere it takes
  // the display's own corner.
  for (const Case& k :
       {Case{"right", 1920, 0, 28805, 0}, Case{"left", -1280, 0, -19200, 0},
        Case{"above", 0, -1024, 0, -15360}, Case{"right, lower", 1920, 56, 28800, 840}}) {
    SCOPED_TRACE(k.where);
    Layout l;
    l.Displays(1920, 1080, 1280, 1024);
    l.SecondAt(k.x, k.y);
    l.Run();
    EXPECT_EQ(l.form.GetWindowState(), WindowState::Maximized);
    EXPECT_EQ(l.form.Left(), k.left);
    EXPECT_EQ(l.form.Top(), k.top);
    EXPECT_EQ(l.form.Width(), 1280 * 15);
    EXPECT_EQ(l.form.Height(), 1024 * 15);
    EXPECT_EQ(l.s.FormWidth, 28800);
    EXPECT_EQ(l.log.lines.size(), 1u);
  }
}

TEST(GridLayout, LogLineText) {
  Layout l;
  l.Displays(1920, 1080, 1280, 1024);
  l.Run();
  EXPECT_EQ(l.log.lines.at(0), "InitColProps: FormHeight:15360, GridHeight:14940");
}

TEST(GridLayout, OddGrowthKeepsTheHalfTwipAndA4KDisplayFits) {
  // The name column's width after laying out w pixels with a frame of border_x twips.
  auto name_width = [](int w, double border_x) {
    Layout l;
    l.Displays(1920, 1080, w, 1080);
    l.form.border_x = border_x;
    l.Run();
    EXPECT_EQ(l.grid.Column(7).Width, l.grid.Column(2).Width);
    return l.grid.Column(2).Width;
  };
  // 19200 − 121 − 115 = 18964 twips of grid, 4099 past the design 14865, halved to 2049.5; for
  // 3840 px, 57600 − 120 − 115 − 14865 = 42500.
  EXPECT_EQ(name_width(1280, 121), 5160 + 2049.5);  // growth 4099
  EXPECT_EQ(name_width(3840, 120), 5160 + 21250);   // growth 42500: beyond 16 bits
}

// ---- Val ----

TEST(Val, TheNumberAtTheStartOfAnAnswer) {
  struct Case {
    const char* text;
    double value;
  };
  // Leading spaces and tabs are skipped and reading stops at the first character that cannot
  // continue a number; a sign must touch its digits, D works as E, an exponent without digits is
  // dropped, four hex digits wrap to a signed 16-bit value, and more do not.
  for (const Case& k : {Case{"", 0},
                        Case{"abc", 0},
                        Case{"  7.5", 7.5},
                        Case{"7.5 minutes", 7.5},
                        Case{"-3", -3},
                        Case{"+4", 4},
                        Case{".5", 0.5},
                        Case{"12abc", 12},
                        Case{"1e2", 100},
                        Case{"1D2", 100},
                        Case{"2e", 2},
                        Case{"3e+x", 3},
                        Case{"1.2.3", 1.2},
                        Case{"- 5", 0},
                        Case{"&HFF", 255},
                        Case{"&HFFFF", -1},
                        Case{"&H10000", 65536},
                        Case{"&Hxyz", 0},
                        Case{"\t15", 15},
                        Case{"1 5", 1}}) {
    EXPECT_EQ(Val(k.text), k.value) << k.text;
  }
  // Overflow gives infinity rather than an error, for a huge exponent and for too many hex digits.
  EXPECT_TRUE(std::isinf(Val("1e999")));
  EXPECT_TRUE(std::isinf(Val("&H123456789")));
}

// ---- Keys ----

constexpr int16_t kAlt = 4;
constexpr int16_t kF1 = 112, kF2 = 113, kF5 = 116, kF7 = 118, kF9 = 120, kF11 = 122, kF12 = 123;
constexpr int16_t kEnd = 35;

struct Keys {
  SessionState s;
  MemoryForm form;
  Grid grid{RankingGridColumns()};
  PictureBox remain;
  MemoryDialog dialog;
  // The clock starts at 19:30 and the round at 19:00 with 900-second rounds, so the round is 30
  // minutes in.
  ManualClock clock{MakeDateTime(2026, 3, 7, 19, 30, 0)};
  MemoryLog log;
  int prints = 0;
  KeyContext c{s, form, grid, remain, dialog, clock, log, [this] { ++prints; }};

  Keys() {
    s.RoundSeconds = 900;
    s.RoundStart = MakeDateTime(2026, 3, 7, 19, 0, 0);
    s.LogEnabled = true;
  }
  void Press(int16_t key, int16_t shift = kAlt) { GridRank_KeyDown(key, shift, c); }
  // One queued input-box reply, then the key with Alt.
  void Answer(int16_t key, const std::string& text) {
    form.answers = {text};
    Press(key);
  }
  // DateTime counts days, so the difference times 86400 is seconds, rounded; a negative result
  // lies in the past.
  double SecondsFromNow(DateTime t) const {
    return std::round((t.days - clock.Now().days) * 86400.0);
  }
};

TEST(EvenRowColours, AnswersAndTheColoursTheyGive) {
  struct Case {
    const char* answer;
    Colour fore, back;
  };
  const Colour kStart = RGB(9, 9, 9), kWhite = RGB(255, 255, 255);
  // Colour names must match exactly; WonG alone also changes the background. "Hex" takes a number
  // read as Val does, low byte red (&HFF0000 is blue); negative, fractional or above 16777215 is
  // refused. A refused answer keeps the foreground, and every case but WonG leaves a white
  // background.
  for (const Case& k : {
           Case{"Black", RGB(0, 0, 0), kWhite},
           Case{"Maroon", RGB(128, 0, 0), kWhite},
           Case{"Navy", RGB(0, 0, 128), kWhite},
           Case{"Red", RGB(255, 0, 0), kWhite},
           Case{"Green", RGB(0, 128, 0), kWhite},
           Case{"Cyan", RGB(0, 128, 128), kWhite},
           Case{"Lime", RGB(0, 255, 0), kWhite},
           Case{"WonG", kWhite, RGB(0, 128, 0)},
           Case{"black", kStart, kWhite},
           Case{"Red ", kStart, kWhite},
           Case{"", kStart, kWhite},
           Case{"Hex&HFF0000", RGB(0, 0, 255), kWhite},
           Case{"Hex&hff00", RGB(0, 255, 0), kWhite},
           Case{"Hex255", RGB(255, 0, 0), kWhite},
           Case{"Hex 16777215", kWhite, kWhite},
           Case{"Hexabc", kStart, kWhite},
           Case{"Hex", kStart, kWhite},
           Case{"Hex-1", kStart, kWhite},
           Case{"Hex2.5", kStart, kWhite},
           Case{"Hex16777216", kStart, kWhite},
           Case{"Hex&H1000000", kStart, kWhite},
           Case{"Hex&H", kStart, kWhite},
           Case{"Hex&H000000FF", RGB(255, 0, 0), kWhite},
           Case{"hex255", kStart, kWhite},
       }) {
    SCOPED_TRACE(k.answer);
    Keys t;
    t.grid.SetForeColorEven(kStart);
    t.grid.SetBackColorEven(RGB(1, 2, 3));
    t.Answer(kF7, k.answer);
    EXPECT_EQ(t.grid.ForeColorEven(), k.fore);
    EXPECT_EQ(t.grid.BackColorEven(), k.back);
    ASSERT_EQ(t.form.asked.size(), 1u);
    EXPECT_EQ(t.form.asked[0].prompt, "Foreground colour for even rows: ");
    EXPECT_EQ(t.form.asked[0].title, "Set Foreground Colour For Even Rows");
    EXPECT_EQ(t.form.asked[0].default_text, "");
  }
}

// Black after WonG restores the white background as well.
TEST(EvenRowColours, WonGThenBlack) {
  Keys t;
  t.Answer(kF7, "WonG");
  t.Answer(kF7, "Black");
  EXPECT_EQ(t.grid.ForeColorEven(), RGB(0, 0, 0));
  EXPECT_EQ(t.grid.BackColorEven(), RGB(255, 255, 255));
}

TEST(MinutesPerRound, AnswersInAndOutOfRange) {
  struct Case {
    const char* answer;
    int16_t seconds;
    bool restarted;
  };
  // Only 5 to 60 minutes are accepted; an accepted answer sets the seconds and restarts the round
  // now. 5.0125 minutes is 300.75 s, rounded to 301.
  for (const Case& k :
       {Case{"4", 900, false}, Case{"61", 900, false}, Case{"5", 300, true}, Case{"60", 3600, true},
        Case{" 12.5 min", 750, true}, Case{"5.0125", 301, true},  // 300.75
        Case{"", 900, false}, Case{"1e99", 900, false}}) {
    SCOPED_TRACE(k.answer);
    Keys t;
    const DateTime before = t.s.RoundStart;
    t.Answer(kF12, k.answer);
    EXPECT_EQ(t.s.RoundSeconds, k.seconds);
    EXPECT_EQ(t.s.RoundStart, k.restarted ? t.clock.Now() : before);
    ASSERT_EQ(t.form.asked.size(), 1u);
    EXPECT_EQ(t.form.asked[0].prompt, "Minutes per round: ");
    EXPECT_EQ(t.form.asked[0].title, "Round Details");
    EXPECT_EQ(t.form.asked[0].default_text, "15");
  }
  Keys t;
  t.Answer(kF12, "61");
  EXPECT_EQ(t.s.RoundMinutes, 61.0f);  // kept as typed: the next Alt+F11 offers it
}

TEST(MinutesPerRound, NineNineNineNineStopsTheBarAndAValidLengthRestartsIt) {
  Keys t;
  t.grid.SetHeight(8000);
  t.remain.SetTop(3000);
  t.remain.SetHeight(5000);
  // 9999 stops the clock: no round length, and the remaining bar fills the grid's height from the
  // top in RGB(1, 0, 128).
  t.Answer(kF12, "9999");
  EXPECT_EQ(t.s.RoundSeconds, 0);
  EXPECT_EQ(t.remain.Height(), 8000);
  EXPECT_EQ(t.remain.Top(), 0);
  EXPECT_EQ(t.remain.BackColor(), RGB(1, 0, 128));
  EXPECT_EQ(t.s.RoundMinutes, 9999.0f);

  // A length given later restarts the round at that moment, 100 s on.
  t.clock.Advance(100);
  t.Answer(kF12, "15");
  EXPECT_EQ(t.s.RoundSeconds, 900);
  EXPECT_EQ(t.s.RoundStart, t.clock.Now());
}

// One minute into a 15-minute round, 7.5 minutes left moves the round's start to 450 s ago; the
// offered default is the last Alt+F12 answer.
TEST(SynchroniseClock, SevenAndAHalfMinutesLeftOfFifteen) {
  Keys t;
  t.Answer(kF12, "15");
  t.clock.Advance(60);
  t.Answer(kF11, "7.5");
  EXPECT_EQ(t.form.asked[1].prompt, "Minutes remaining: ");
  EXPECT_EQ(t.form.asked[1].title, "Synchronising with clock");
  EXPECT_EQ(t.form.asked[1].default_text, "15");
  EXPECT_EQ(t.s.MinutesLeft, 7.5f);
  EXPECT_EQ(t.s.SecondsRemaining, 450);
  EXPECT_EQ(t.SecondsFromNow(t.s.RoundStart), -450);
}

TEST(SynchroniseClock, ZeroEmptyAndOutOfRangeChangeNothing) {
  // 546 minutes is 32760 s, within 16 bits; 547 is 32820 s and is refused like 0, empty or text.
  for (const char* answer : {"0", "", "abc", "547", "-547", "1e99"}) {
    SCOPED_TRACE(answer);
    Keys t;
    t.s.SecondsRemaining = 123;
    const DateTime before = t.s.RoundStart;
    t.Answer(kF11, answer);
    EXPECT_EQ(t.form.asked.at(0).default_text, "0");  // Alt+F12 not used yet
    EXPECT_EQ(t.s.SecondsRemaining, 123);
    EXPECT_EQ(t.s.RoundStart, before);
    EXPECT_EQ(t.s.MinutesLeft, 0.0f);
  }
  // 546 minutes fit; with the clock off the shift is the whole remaining time.
  Keys t;
  t.s.RoundSeconds = 0;
  t.Answer(kF11, "546");
  EXPECT_EQ(t.s.SecondsRemaining, 32760);
  EXPECT_EQ(t.SecondsFromNow(t.s.RoundStart), 32760);
  // -546 minutes with 15-minute rounds: the shift -33660 seconds does not fit.
  Keys u;
  u.Answer(kF11, "-546");
  EXPECT_EQ(u.s.SecondsRemaining, 0);
}

// Each Alt+F2 toggles the two fields and each Alt+F5 toggles logging, which the fixture starts on.
TEST(Switches, AltF2TwiceAndAltF5) {
  Keys t;
  t.s.TwoFields = true;
  t.Press(kF2);
  EXPECT_FALSE(t.s.TwoFields);
  t.Press(kF2);
  EXPECT_TRUE(t.s.TwoFields);
  t.Press(kF5);
  EXPECT_FALSE(t.s.LogEnabled);
  t.Press(kF5);
  EXPECT_TRUE(t.s.LogEnabled);
}

// End prints with any modifiers, or none, once per press; F1 prints only with Alt.
TEST(Print, EndWithAnyShiftAndAltF1) {
  Keys t;
  t.Press(kEnd, 0);
  EXPECT_EQ(t.prints, 1);
  t.Press(kEnd, kAlt);
  EXPECT_EQ(t.prints, 2);  // once, not again as an Alt command
  t.Press(kEnd, 1 | 2 | kAlt);
  EXPECT_EQ(t.prints, 3);
  t.Press(kF1);
  EXPECT_EQ(t.prints, 4);
  t.Press(kF1, 0);
  EXPECT_EQ(t.prints, 4);
}

// Both kinds of failure are caught: a run-time error logs as "error N: description", other
// exceptions by their text.
TEST(Print, AFailureIsLoggedAndTheDisplayCarriesOn) {
  Keys t;
  t.c.PrintAppendix = [] { throw RunTimeError(429, "ActiveX component can't create object"); };
  EXPECT_NO_THROW(t.Press(kF1));
  t.c.PrintAppendix = [] { throw std::runtime_error("template missing"); };
  EXPECT_NO_THROW(t.Press(kEnd, 0));
  EXPECT_EQ(t.log.lines, (std::vector<std::string>{
                             "Appendix failed: error 429: ActiveX component can't create object",
                             "Appendix failed: template missing"}));
}

TEST(Keys, OtherModifiersAndOtherKeysDoNothing) {
  // The function-key commands act only with Alt alone; without it, or with Shift or Ctrl added,
  // nothing is asked, printed or switched.
  for (int16_t shift : {0, 1, 2, 1 | kAlt, 2 | kAlt, 1 | 2 | kAlt}) {
    for (int16_t key : {kF1, kF2, kF5, kF7, kF9, kF11, kF12}) {
      Keys t;
      t.form.answers = {"Black"};
      t.dialog.fonts_to_choose = {{"Arial", 10, true, true}};
      t.Press(key, shift);
      EXPECT_EQ(t.prints, 0);
      EXPECT_FALSE(t.s.TwoFields);
      EXPECT_TRUE(t.s.LogEnabled);
      EXPECT_TRUE(t.form.asked.empty());
      EXPECT_EQ(t.dialog.font_dialogs, 0);
    }
  }
  Keys t;
  // Other keys, even with Alt, do nothing.
  for (int16_t key : {kF1 - 1, 114, 115, 117, 119, 121, 124, 36, 13}) t.Press(key);
  EXPECT_EQ(t.prints, 0);
  EXPECT_TRUE(t.form.asked.empty());
  EXPECT_EQ(t.dialog.font_dialogs, 0);
}

TEST(GridFontKey, CopiesTheChoiceAndACancelChangesNothing) {
  Keys t;
  const GridFont design = t.grid.Font();
  // An empty name stands for a cancelled dialog, and the design font stays.
  t.dialog.fonts_to_choose = {{"", 0, false, false}};  // cancelled
  t.Press(kF9);
  EXPECT_EQ(t.dialog.font_dialogs, 1);
  EXPECT_EQ(t.grid.Font().Name, design.Name);
  EXPECT_EQ(t.grid.Font().Size, design.Size);

  int redraws = 0;
  t.grid.Changed = [&] { ++redraws; };
  t.dialog.fonts_to_choose = {{"Arial", 20.25f, true, true}};
  t.Press(kF9);
  // The dialog's flags are set to 1; the chosen name, fractional size, bold and italic are all
  // copied to the grid.
  EXPECT_EQ(t.dialog.Flags, 1);
  EXPECT_EQ(t.grid.Font().Name, "Arial");
  EXPECT_EQ(t.grid.Font().Size, 20.25f);
  EXPECT_TRUE(t.grid.Font().Bold);
  EXPECT_TRUE(t.grid.Font().Italic);
  EXPECT_GE(redraws, 1);  // the view learns of the new font
}

}  // namespace
}  // namespace tallix
