// A scoring PC that dies in the middle of an append: the simulator is killed
// before one of its page writes, and `tallix --once` reads the file it left.
// At every write point the page must be the ranking of the rows mdbtools
// reads from that file: the page of a fresh file holding exactly those rows.
//
// The ctest checks every 2nd write point of a short session. The whole sweep
// (scripts/crash-points) sets TALLIX_CRASH_STEP=1 and TALLIX_CRASH_TABLES=7,
// TALLIX_CRASH_ROUNDS=0 (every round) and prints the figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "../tools/mdb_reader.h"
#include "bws_build.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace tallix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

int Setting(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : otherwise;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// The rows libmdb reads from `bws`, as a description the writer takes.
json RowsMdbtoolsReads(const fs::path& bws) {
  tooltest::MdbReader db(bws.string());
  json session = json::object();
  for (const jetwriter::TableDef& def : jetwriter::BwsTables()) {
    const std::vector<std::string> columns = db.Columns(def.name);
    json rows = json::array();
    for (const auto& cells : db.Read(def.name)) {
      json row = json::object();
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string& text = cells[i];
        const auto type = std::find_if(def.columns.begin(), def.columns.end(), [&](const auto& c) {
                            return c.name == columns[i];
                          })->type;
        if (type == jetwriter::ColumnType::kBoolean)
          row[columns[i]] = text == "1";
        else if (text.empty())
          row[columns[i]] = nullptr;  // libmdb shows Null and empty text alike
        else if (type == jetwriter::ColumnType::kLong || type == jetwriter::ColumnType::kInteger)
          row[columns[i]] = std::stoll(text);
        else
          row[columns[i]] = text;
      }
      rows.push_back(row);
    }
    session[def.name] = rows;
  }
  return session;
}

struct Shown {
  bool written = false;
  std::string page;    // without its time stamp
  std::string report;  // what --once printed
};

Shown Display(const fs::path& drive) {
  fs::copy_file(fs::path(TALLIX_SOURCE_DIR) / "share/SPOOLTEMPL.HTM",
                drive / "Bridgemate/SPOOLTEMPL.HTM", fs::copy_options::overwrite_existing);
  const auto run =
      testing::RunCommand("LC_TIME=C " + std::string(TALLIX_PATH) + " --once --log " +
                          Quoted(drive / "TallixLog.txt") + " --drive-c " + Quoted(drive));
  Shown shown;
  shown.report = run.out;
  shown.written = run.out.find("Page: written") != std::string::npos;
  if (shown.written) {
    static const std::regex stamp("Updated [0-9: -]+");
    shown.page = std::regex_replace(Read(drive / "Bridgemate/RankingTable.htm"), stamp, "");
  }
  return shown;
}

TEST(CrashPointsTest, AtEveryWritePointThePageIsTheRankingOfWhatMdbtoolsReads) {
  const int step = std::max(1, Setting("TALLIX_CRASH_STEP", 2));
  const int tables = Setting("TALLIX_CRASH_TABLES", 5);
  const int rounds = Setting("TALLIX_CRASH_ROUNDS", 4);
  std::string simulate =
      std::string(SIMULATE_PATH) + " --round-seconds 0 --seed 1 --tables " + std::to_string(tables);
  if (rounds > 0) simulate += " --until-round " + std::to_string(rounds);

  int checked = 0, frozen = 0, write_points = 0, with_results = 0;
  for (int k = 1;; k += step) {
    testing::TempFolder torn("crash_torn"), fresh("crash_fresh");
    const auto run = testing::RunCommand("TALLIX_JETWRITER_KILL_AT=" + std::to_string(k) + " " +
                                         simulate + " --drive-c " + Quoted(torn.Path()));
    if (run.code == 0) {
      write_points = k - 1;  // the session ended before this write point
      break;
    }
    // Killed: the shell reports 128 + SIGKILL.
    ASSERT_EQ(run.code, 137) << "the simulator failed at write point " << k << ":\n" << run.out;
    ++checked;

    const fs::path bws = torn.Path() / "Bridgemate/Live.bws";
    fs::create_directories(fresh.Path() / "Bridgemate");
    fs::copy_file(torn.Path() / "Bridgemate/BMProLog.log",
                  fresh.Path() / "Bridgemate/BMProLog.log");
    jetwriter::WriteBws((fresh.Path() / "Bridgemate/Live.bws").string(), RowsMdbtoolsReads(bws));

    const Shown expected = Display(fresh.Path());
    const Shown shown = Display(torn.Path());
    with_results += expected.written;
    const bool same = shown.written == expected.written && shown.page == expected.page;
    frozen += !same;
    EXPECT_TRUE(same) << "write point " << k << ":\n"
                      << shown.report << Read(torn.Path() / "TallixLog.txt") << "\nexpected:\n"
                      << expected.report;
  }
  EXPECT_GT(checked, 20);
  EXPECT_GT(with_results, checked / 2);
  std::cout << "crash points: " << checked << " write points checked of " << write_points
            << (step > 1 ? " or fewer" : "") << ", " << with_results << " with results, " << frozen
            << " not the ranking of mdbtools' rows" << std::endl;
}

}  // namespace
}  // namespace tallix
