// ranking.json's size as a phone fetches it: a simulated two-field Mitchell
// of 15 and of 60 tables played to the end and to half-way, written by the
// display's own pass on a database made by the project's writer; the bytes
// and the bytes gzipped (zlib, level 6, as a web server sends them). Also the
// time to make the document from the states (LiveJson alone).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <memory>

#include "app/fm_tallix.h"
#include "app/program_parts.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_form.h"
#include "fakes/memory_transfer.h"
#include "ranking/live_json.h"
#include "session_files.h"
#include "session_simulator.h"

namespace tallix {
namespace {

using testing::json;

std::size_t Gzipped(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const std::size_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

void Size(benchmark::State& state) {
  const int tables = static_cast<int>(state.range(0));
  const double played = state.range(1) / 100.0;  // share of the rounds
  simulator::SessionOptions o;
  o.tables = tables;
  o.seed = 3;
  o.title = "Club Pairs";
  o.date = "2026-12-11";
  const auto deliveries = simulator::PlaySession(o);
  json session = simulator::SessionStart(o);
  const double until = simulator::Rounds(o) * played;
  for (const auto& d : deliveries) {
    if (played < 1 && d.at >= until) continue;
    for (const auto& [table, rows] : d.rows.items())
      for (const json& row : rows) session[table].push_back(row);
  }

  testing::DriveC drive;
  jetwriter::WriteBws(drive.Host("BridgeData/Club/room.bws"), session);
  drive.WriteLog({"11/12/2026 19:00:05 Opening database C:\\BridgeData\\Club\\room.bws"});
  ManualClock clock{MakeDateTime(2026, 12, 11, 22, 0, 0)};
  MemoryForm form;
  MemoryDialog dialog;
  MemoryTransfer inet;
  std::string failure;
  auto program = BuildProgramParts(
      Options{.drive_c = drive.Root().string(), .log = drive.Host("TallixLog.txt")}, failure,
      {.clock = &clock,
       .transfer = &inet,
       .date_format = HostDateFormat{"%d/%m/%Y", "%H:%M:%S"},
       .reader = TALLIX_READER});
  FmTallix window(program->For(form, dialog));
  window.Form_Activate();
  std::ifstream in(drive.Host("Bridgemate/ranking.json"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};

  for (auto _ : state) {
    benchmark::DoNotOptimize(LiveJson({{"A", "", &window.s}}, "2026-12-11T22:00:00"));
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["gzip_bytes"] = static_cast<double>(Gzipped(text));
  state.counters["final"] = text.find("\"final\":true") != std::string::npos;
}

// 15 and 60 tables, half-way and at the end.
BENCHMARK(Size)
    ->ArgsProduct({{15, 60}, {50, 100}})
    ->ArgNames({"tables", "percent_played"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallix
