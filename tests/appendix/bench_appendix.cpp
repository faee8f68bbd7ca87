// The appendix on the 7-table demo session: from the key to both sheets
// spooled through a real LibreOffice (needs a default printer), and the
// filling alone on the in-memory workbook.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "app/fm_tallix.h"
#include "app/program_parts.h"
#include "fakes/memory_form.h"
#include "fakes/memory_transfer.h"
#include "fakes/memory_workbook.h"
#include "platform/spreadsheet/office_spreadsheet.h"

namespace tallix {
namespace {

namespace fs = std::filesystem;

// The demo session under a temporary drive C:, the program's parts around it.
struct DemoWindow {
  // The drive folder is named after the process id, so parallel runs do not share it. The log
  // line, dated today, names the demo database, so the session is found without a dialog.
  explicit DemoWindow(spreadsheet::Spreadsheet& workbook)
      : drive(fs::temp_directory_path() / ("tallix_bench_appendix_" + std::to_string(getpid()))),
        paths(drive.string()) {
    fs::create_directories(drive / "Bridgemate");
    fs::create_directories(drive / "Bridge");
    const std::string make =
        "/usr/bin/python3 " TALLIX_SOURCE_DIR "/scripts/demo_session --rounds 3 > " +
        (drive / "s.json").string() + " && " BWSBUILD " " +
        (drive / "Bridgemate" / "Demo.bws").string() + " " + (drive / "s.json").string();
    // Without the built session there is nothing to print, so setup stops here.
    if (std::system(make.c_str()) != 0) throw std::runtime_error("no demo session");
    fs::copy_file(TALLIX_SOURCE_DIR "/share/SPOOLTEMPL.HTM",
                  drive / "Bridgemate" / "SPOOLTEMPL.HTM");
    fs::copy_file(TALLIX_BINARY_DIR "/share/GridAppendix.xls",
                  drive / "Bridge" / "GridAppendix.xls");
    std::ofstream(drive / "Bridgemate" / "BMProLog.log")
        << FormatDayMonthYear(SystemClock().Now(), '/')
        << " 19:00:01 Opening database C:\\Bridgemate\\Demo.bws\r\n";
    std::string failure;
    program = BuildProgramParts(
        Options{.drive_c = drive.string(), .log = (drive / "TallixLog.txt").string()}, failure,
        {.transfer = &transfer,
         .workbook = &workbook,
         .date_format = HostDateFormat{},
         .reader = TALLIX_READER});
    // Form_Activate is what loads the session into window->s, which both benchmarks use.
    window = std::make_unique<FmTallix>(program->For(form, dialog));
    window->Form_Activate();
  }
  ~DemoWindow() {
    // The window is destroyed before its drive folder is removed.
    window.reset();
    fs::remove_all(drive);
  }

  fs::path drive;
  files::PathMap paths;
  std::unique_ptr<ProgramParts> program;
  MemoryForm form;
  MemoryDialog dialog;
  MemoryTransfer transfer;
  std::unique_ptr<FmTallix> window;
};

// Each run prints both sheets through a separate office process. Real time is measured because the
// work happens outside this process. After an error the run stops and reports its number and
// description.
void BM_PrintAppendixThroughLibreOffice(benchmark::State& state) {
  spreadsheet::OfficeSpreadsheet office(TALLIX_BINARY_DIR "/src/app/tallix_office");
  DemoWindow demo(office);
  for (auto _ : state) {
    try {
      demo.window->PrintAppendix();
    } catch (const RunTimeError& e) {
      state.SkipWithError(("error " + std::to_string(e.Number) + ": " + e.Description).c_str());
      return;
    }
  }
}
BENCHMARK(BM_PrintAppendixThroughLibreOffice)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();

void BM_FillOnMemoryWorkbook(benchmark::State& state) {
  spreadsheet::MemoryWorkbook workbook;
  DemoWindow demo(workbook);
  // Maps the program's C: path for the template into the temporary drive.
  const std::string path = demo.paths.ToHost(kAppendixTemplatePath);
  for (auto _ : state) {
    // A new workbook with two empty sheets under the template's path, so every fill starts from
    // the same blank state.
    spreadsheet::MemoryWorkbook fresh({{path, {spreadsheet::Sheet{}, spreadsheet::Sheet{}}}});
    PrintAppendix(demo.window->s, fresh, path);
    // Uses the printed result so the fill cannot be optimised away.
    benchmark::DoNotOptimize(fresh.Printed().size());
  }
}
BENCHMARK(BM_FillOnMemoryWorkbook)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tallix
