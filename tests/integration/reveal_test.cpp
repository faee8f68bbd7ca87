// What the room sees of the standings while the scorer holds them back:
// a session played round by round into a database made by the project's
// writer and read through libmdb, three displays reading it side by side.
// One holds back as its options and keys say; one shows everything (its
// log and appendix must equal the holding one's); one reads only the
// results of the rounds the held ranking may show (the held ranking on
// screen, page and ranking.json must equal its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "app/fm_tallix.h"
#include "app/program_parts.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_form.h"
#include "fakes/memory_transfer.h"
#include "fakes/memory_workbook.h"
#include "ranking/ranking_columns.h"
#include "session_files.h"
#include "session_simulator.h"

namespace tallix {
namespace {

using simulator::Movement;
using simulator::SessionOptions;
using spreadsheet::MemoryWorkbook;
using spreadsheet::Sheet;
using testing::json;

const DateTime kStart = MakeDateTime(2026, 12, 11, 19, 30, 0);

// The page's caption, what it says is held, and each section's rows.
const char kTemplate[] =
    "{{caption}}\n"
    "held:{{held}}\n"
    "{{#sections}}[{{section}}]\n"
    "{{#rows}}{{cell1}}|{{cell2}}|{{cell3}}|{{cell4}}|{{cell5}}|{{cell6}}|{{cell7}}|{{cell8}}|"
    "{{cell9}}\n{{/rows}}{{/sections}}";

class Display {
 public:
  Display(const json& start, int from_round = 0, int hide_last = 0) {
    std::ofstream(drive.Host("Bridgemate/SPOOLTEMPL.HTM"), std::ios::binary) << kTemplate;
    jetwriter::WriteBws(Bws(), start);
    drive.WriteLog({"11/12/2026 19:00:05 Opening database C:\\BridgeData\\Club\\room.bws"});
    std::string failure;
    program = BuildProgramParts(Options{.drive_c = drive.Root().string(),
                                        .log = drive.Host("TallixLog.txt"),
                                        .reveal_from_round = from_round,
                                        .hide_last_rounds = hide_last},
                                failure,
                                {.clock = &clock,
                                 .transfer = &inet,
                                 .workbook = &office,
                                 .date_format = HostDateFormat{"%d/%m/%Y", "%H:%M:%S"},
                                 .reader = TALLIX_READER});
    FmTallixParts parts = program->For(form, dialog);
    // What the room's server would push to every phone.
    parts.serve = [this](const std::string& name, std::string content) {
      pushed[name] = std::move(content);
    };
    window = std::make_unique<FmTallix>(std::move(parts));
    window->Form_Activate();
  }
  std::string Bws() const { return drive.Host("BridgeData/Club/room.bws"); }
  void Append(const json& rows) { jetwriter::AppendBws(Bws(), rows); }
  void Pass() {
    clock.Advance(60);
    window->Timer1_Timer();
  }
  // The log's messages, without the scorer's own key lines.
  std::vector<std::string> Messages() const {
    std::ifstream in(drive.Host("TallixLog.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const auto colon = line.find(": ");
      const std::string message = line.substr(colon + 2, line.size() - colon - 4);
      if (!message.starts_with("Standings ")) out.push_back(message);
    }
    return out;
  }
  std::vector<std::string> PageLines() const {
    std::istringstream page(drive.ReadPage());
    std::vector<std::string> lines;
    for (std::string line; std::getline(page, line);) lines.push_back(line);
    return lines;
  }
  // Section `letter`'s rows on the page ("" for the only one).
  std::vector<std::string> PageRows(const std::string& letter) const {
    std::vector<std::string> rows;
    bool in = false;
    for (const std::string& line : PageLines()) {
      if (line.starts_with("[")) {
        in = line == "[" + letter + "]";
      } else if (in) {
        rows.push_back(line);
      }
    }
    return rows;
  }
  // ranking.json as written, which must be what was pushed.
  json Live() const {
    std::ifstream in(drive.Host("Bridgemate/ranking.json"));
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(pushed.count("ranking.json") ? pushed.at("ranking.json") : "", text);
    return json::parse(text);
  }
  // Puts section `index` on screen as the turns do.
  void OnScreen(int index) {
    for (int turn = 0; turn < 8 && window->SectionOnScreen() != index; ++turn)
      window->TurnTimer_Timer();
    ASSERT_EQ(window->SectionOnScreen(), index);
  }
  std::vector<std::string> ScreenRows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < window->GridRank.Rows(); ++r) {
      std::string row;
      for (int c = 0; c < 9; ++c) row += (c ? "|" : "") + window->GridRank.DisplayText(r, c);
      rows.push_back(row);
    }
    return rows;
  }
  // The appendix of the section on screen, both sheets as printed.
  std::vector<Sheet> Appendix() {
    const std::size_t before = office.Printed().size();
    window->PrintAppendix();
    std::vector<Sheet> sheets;
    for (std::size_t k = before; k < office.Printed().size(); ++k)
      sheets.push_back(office.Printed()[k].cells);
    return sheets;
  }

  testing::DriveC drive;
  ManualClock clock{kStart};
  MemoryForm form;
  MemoryDialog dialog;
  MemoryTransfer inet;
  MemoryWorkbook office{
      {{files::PathMap(drive.Root().string()).ToHost(kAppendixTemplatePath), {Sheet{}, Sheet{}}}}};
  std::map<std::string, std::string> pushed;
  std::unique_ptr<ProgramParts> program;
  std::unique_ptr<FmTallix> window;
};

SessionOptions SectionOf(int id, const char* letter, int tables) {
  SessionOptions o;
  o.section = id;
  o.letter = letter;
  o.tables = tables;
  o.boards_per_round = 2;
  o.seed = static_cast<unsigned>(id * 31);
  o.title = "Club Pairs";
  o.date = "2026-12-11";
  return o;
}

// The rows arriving in [from, until) rounds whose round passes `keep`.
template <class Keep>
json RowsOf(const std::vector<simulator::Delivery>& deliveries, double from, double until,
            Keep keep) {
  json rows = {{"PlayerNumbers", json::array()}, {"ReceivedData", json::array()}};
  for (const auto& d : deliveries) {
    if (d.at < from || d.at >= until) continue;
    for (const auto& [table, list] : d.rows.items()) {
      for (const json& row : list) {
        if (table == "PlayerNumbers" || keep(row)) rows[table].push_back(row);
      }
    }
  }
  return rows;
}

// What the room should see of one section after a round: everything
// (kAll), nothing yet (kNone), or the ranking after that round.
constexpr int kAll = -1, kNone = 0;

struct RevealCase {
  const char* name;
  std::vector<SessionOptions> sections;
  int from_round, hide_last;
  std::map<int, char> keys;            // after round r's pass: Alt+R or Alt+H
  std::vector<std::vector<int>> seen;  // [round - 1][section]
};

void PrintTo(const RevealCase& c, std::ostream* out) {
  *out << c.name;
}

class Reveal : public ::testing::TestWithParam<RevealCase> {};

// A section's document without what is written whatever is held.
json Figures(const json& section) {
  return {section["rankings"], section["pairs"], section["boards"], section["seated"]};
}

bool HasAny(const json& j, const std::vector<std::string>& keys) {
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      if (std::find(keys.begin(), keys.end(), key) != keys.end() || HasAny(value, keys))
        return true;
    }
  }
  if (j.is_array()) {
    for (const json& v : j)
      if (HasAny(v, keys)) return true;
  }
  return false;
}

TEST_P(Reveal, TheRoomSeesWhatTheScorerLetsItAndTheScorerSeesEverything) {
  const RevealCase& c = GetParam();
  const json start = simulator::SessionStart(c.sections);
  const auto deliveries = simulator::PlaySession(c.sections);
  std::map<int, int> last_round;  // by section ID
  for (const SessionOptions& o : c.sections) last_round[o.section] = simulator::Rounds(o);
  const auto all = [](const json&) { return true; };
  // The rounds a held ranking may show, section by section.
  const auto before_hidden = [&](const json& row) {
    return row["Round"].get<int>() <= last_round[row["Section"].get<int>()] - c.hide_last;
  };
  Display held(start, c.from_round, c.hide_last), plain(start), early(start);
  const bool several = c.sections.size() > 1;

  for (std::size_t step = 0; step < c.seen.size(); ++step) {
    const int round = static_cast<int>(step) + 1;
    SCOPED_TRACE("round " + std::to_string(round));
    const json rows = RowsOf(deliveries, round - 1, round, all);
    held.Append(rows);
    plain.Append(rows);
    early.Append(RowsOf(deliveries, round - 1, round, before_hidden));
    held.Pass();
    plain.Pass();
    early.Pass();
    if (const auto key = c.keys.find(round); key != c.keys.end()) {
      held.window->GridRank_KeyDown(static_cast<int16_t>(key->second), 4);
      plain.window->GetBWSData();  // the key's pass, for the logs to match
    }

    const json live = held.Live(), plain_live = plain.Live(), early_live = early.Live();
    bool any_held = false;
    for (std::size_t k = 0; k < c.sections.size(); ++k) {
      const SessionOptions& o = c.sections[k];
      const int seen = c.seen[step][k], current = std::min(round, last_round[o.section]);
      SCOPED_TRACE("section " + o.letter);
      held.OnScreen(static_cast<int>(k));
      plain.OnScreen(static_cast<int>(k));
      const std::string letter = several ? o.letter : "";
      const json& section = live["sections"][k];
      ASSERT_TRUE(plain.form.Caption().ends_with("; Round " + std::to_string(current)))
          << plain.form.Caption();
      std::string note;
      if (seen == kAll) {
        EXPECT_EQ(held.ScreenRows(), plain.ScreenRows());
        EXPECT_EQ(held.PageRows(letter), plain.PageRows(letter));
        EXPECT_EQ(Figures(section), Figures(plain_live["sections"][k]));
        EXPECT_FALSE(section.contains("held"));
      } else if (seen == kNone) {
        note = "standings from round " + std::to_string(c.from_round);
        EXPECT_TRUE(held.ScreenRows().empty());
        EXPECT_TRUE(held.PageRows(letter).empty());
        EXPECT_EQ(section["rankings"], json::array());
        EXPECT_FALSE(HasAny(section, {"percent", "won", "available", "scorecard", "results",
                                      "matchpoints", "score", "contract", "played"}))
            << section.dump();
        EXPECT_TRUE(section["held"]["withheld"].get<bool>());
        EXPECT_FALSE(section["seated"].empty());
      } else {
        note = "standings held after round " + std::to_string(seen);
        early.OnScreen(static_cast<int>(k));
        ASSERT_FALSE(early.ScreenRows().empty());
        EXPECT_EQ(held.ScreenRows(), early.ScreenRows());
        EXPECT_EQ(held.PageRows(letter), early.PageRows(letter));
        // Not a figure of a later round anywhere in the file.
        EXPECT_EQ(Figures(section), Figures(early_live["sections"][k]));
        EXPECT_EQ(section["held"]["afterRound"], seen);
        EXPECT_FALSE(section["held"]["withheld"].get<bool>());
      }
      if (!note.empty()) {
        any_held = true;
        EXPECT_EQ(section["held"]["text"], note);
      }
      // The caption says what is held; the band's round stays the one read.
      EXPECT_EQ(held.form.Caption(), plain.form.Caption() + (note.empty() ? "" : "; " + note));
      EXPECT_EQ(held.window->StandingsHeld().note, note);
      EXPECT_EQ(section["round"], current);
      // The scorer's appendix has the full figures whatever the room sees.
      EXPECT_EQ(held.Appendix(), plain.Appendix());
    }
    EXPECT_EQ(live["held"].is_null(), !any_held);
    // The room's server serves the page as written, sections or not.
    EXPECT_EQ(held.pushed["RankingTable.htm"], held.drive.ReadPage());
    EXPECT_EQ(live["round"], plain_live["round"]);
    const std::vector<std::string> page = held.PageLines();
    ASSERT_GE(page.size(), 2u);
    EXPECT_EQ(page[1] == "held:", !any_held) << page[1];
    // The log has exactly the lines of the display that holds nothing back.
    EXPECT_EQ(held.Messages(), plain.Messages());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, Reveal,
    ::testing::Values(
        RevealCase{
            "FromRound3", {SectionOf(1, "A", 4)}, 3, 0, {}, {{kNone}, {kNone}, {kAll}, {kAll}}},
        RevealCase{"HideTheLastTwo", {SectionOf(1, "A", 4)}, 0, 2, {}, {{kAll}, {kAll}, {2}, {2}}},
        RevealCase{"TheRevealKeyShowsTheRankingAsItStands",
                   {SectionOf(1, "A", 4)},
                   0,
                   2,
                   {{3, 'R'}},
                   {{kAll}, {kAll}, {kAll}, {kAll}}},
        RevealCase{"HiddenAgainByTheHideKey",
                   {SectionOf(1, "A", 4)},
                   3,
                   1,
                   {{1, 'R'}, {2, 'H'}},
                   {{kAll}, {kNone}, {kAll}, {3}}},
        RevealCase{
            "BothOptions", {SectionOf(1, "A", 5)}, 2, 2, {}, {{kNone}, {kAll}, {kAll}, {3}, {3}}},
        RevealCase{"SectionsEachByItsOwnRounds",
                   {SectionOf(1, "A", 3), SectionOf(2, "B", 4)},
                   0,
                   1,
                   {},
                   {{kAll, kAll}, {kAll, kAll}, {2, kAll}, {2, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallix
