// A refresh pass over hostile row values: names, contracts, results,
// remarks and numbers of any kind. The pass never escapes with an error,
// always re-arms the timer, and every cell it keeps fits the arrays.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/structure_loading.h"
#include "engine/refresh_pass.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_database.h"
#include "fakes/memory_form.h"
#include "fakes/memory_log.h"
#include "fakes/memory_transfer.h"
#include "ranking/ranking_columns.h"

namespace {

using tallix::Value;

// Text the pass may read as contracts, results, remarks or directions, mixed with random strings.
const char* const kTexts[] = {"4 H",        "3 NTxx", "PASS", "pass",    "7 Nxx", "=",
                              "+1",         "-13",    "+",    "60%-40%", "%",     "9%",
                              "Not played", "N",      "E",    "S",       "W",     ""};

Value Hostile(FuzzedDataProvider& p) {
  // Seven kinds of value: empty, a small integer near table and round numbers, any integer, any
  // double, a listed text, a boolean, or a random string of at most 12 bytes.
  switch (p.ConsumeIntegralInRange<int>(0, 6)) {
    case 0:
      return Value();
    case 1:
      return Value(p.ConsumeIntegralInRange<int64_t>(-2, 70));
    case 2:
      return Value(p.ConsumeIntegral<int64_t>());
    case 3:
      return Value(p.ConsumeFloatingPoint<double>());
    case 4:
      return Value(p.PickValueInArray(kTexts));
    case 5:
      return Value(p.ConsumeBool());
    default:
      return Value(p.ConsumeRandomLengthString(12));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  // Named by the process id, so parallel fuzzing jobs do not share the page.
  static const std::string page =
      (fs::temp_directory_path() / ("tallix_fuzz_" + std::to_string(::getpid()) + ".htm")).string();
  FuzzedDataProvider p(data, size);
  auto db = std::make_shared<tallix::jet::MemoryDatabase>();
  db->AddTable("PlayerNumbers", {"Table", "Direction", "Name", "TimeLog"});
  db->AddTable("ReceivedData", {"ID", "Board", "Table", "Round", "PairNS", "PairEW", "NS/EW",
                                "Contract", "Result", "Remarks", "Erased"});
  auto s = std::make_unique<tallix::SessionState>();
  s->BWSDatabase = db;
  s->NamesQuery = tallix::kNamesQuery;
  // A structure as start-up could have read it.
  s->NumTables = p.ConsumeIntegralInRange<uint8_t>(0, 60);
  s->NumBoards = p.ConsumeIntegralInRange<uint8_t>(0, 42);
  s->PlaysPerBoard = p.ConsumeIntegralInRange<int16_t>(0, 60);
  // The top is twice one less than the plays per board: 10 plays give 18, and 0 gives 0. At most
  // 60 plays give 118, which fits in the byte.
  s->Top = static_cast<uint8_t>(s->PlaysPerBoard > 0 ? (s->PlaysPerBoard - 1) * 2 : 0);
  s->TwoFields = p.ConsumeBool();
  // Each table gets pair numbers from 0 to 60, and every nonzero NS pair adds to NSPairCount.
  for (int t = 1; t <= s->NumTables; ++t) {
    s->TableNSPair(t) = p.ConsumeIntegralInRange<uint8_t>(0, 60);
    s->TableEWPair(t) = p.ConsumeIntegralInRange<uint8_t>(0, 60);
    if (s->TableNSPair(t) != 0) ++s->NSPairCount;
  }
  s->RoundSeconds = 900;
  s->LogEnabled = true;
  // Up to 8 name rows, each with a TimeLog that may be any double.
  const int names = p.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < names; ++i) {
    db->AddRow("PlayerNumbers", {Hostile(p), Hostile(p), Hostile(p),
                                 Value(tallix::DateTime{p.ConsumeFloatingPoint<double>()})});
  }
  // Each row uses at least one byte to choose its first value's kind, so the remaining bytes run
  // out and the loop ends.
  while (p.remaining_bytes() > 0) {
    db->AddRow("ReceivedData",
               {Hostile(p), Hostile(p), Hostile(p), Hostile(p), Hostile(p), Hostile(p), Hostile(p),
                Hostile(p), Hostile(p), Hostile(p), Hostile(p)});
  }

  tallix::MemoryForm form;
  tallix::Grid grid{tallix::RankingGridColumns()};
  tallix::PictureBox remain;
  tallix::Timer timer;
  tallix::MemoryTransfer inet;
  tallix::MemoryLog log;
  tallix::ManualClock clock(tallix::MakeDateTime(2026, 12, 11, 19, 30, 0));
  // The template comes from the source tree, and the page goes to the per-process temp path.
  tallix::RefreshContext c{
      *s,   form, grid, remain, timer, inet, log, clock, TALLIX_SOURCE_DIR "/share/SPOOLTEMPL.HTM",
      page, {}};
  // A second pass sees whatever the first left in the state. The timer is switched off before each
  // pass, so only the pass itself can turn it back on.
  for (int pass = 0; pass < 2; ++pass) {
    timer.SetEnabled(false);
    tallix::GetBWSData(c);
    // A pass that leaves the timer off is a finding.
    if (!timer.Enabled()) std::abort();
  }
  fs::remove(page);
  return 0;
}
