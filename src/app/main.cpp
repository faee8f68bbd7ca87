// Tallix: the live results display. Without options it opens the window on
// the second monitor; --once runs the start-up and one refresh pass with no
// display at all, writes and uploads the page, and exits; --headless runs the
// refresh cycle with no display until SIGINT or SIGTERM. With --once,
// --print-appendix prints the appendix before it exits.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <iostream>
#include <memory>
#include <string>

#include "app/fm_tallix.h"
#include "app/headless.h"
#include "app/headless_form.h"
#include "app/log_location.h"
#include "app/options.h"
#include "app/program_folder.h"
#include "app/program_parts.h"
#include "app/run_window.h"
#include "app/start_up_report.h"
#include "app/terminal_dialog.h"
#include "core/run_time_error.h"
#include "core/text.h"
#include "platform/transfer/ftp_transfer.h"
#include "ranking/show_rankings.h"

namespace {

// --once: what became of the page, on standard output; the exit status.
int ReportOnce(tallix::FmTallix& window, tallix::FtpTransfer* ftp, const std::string& page,
               bool site) {
  using namespace tallix;
  // The path, the title and the failure carry texts from outside: one line each.
  std::cout << "Database: " << EscapeControls(window.s.BWSPath) << "\n"
            << "Caption: " << EscapeControls(window.Form().Caption()) << "\n";
  if (!window.PageWritten()) {
    std::cout << "Page: not written: " << EscapeControls(window.PageFailure()) << "\n";
    return 3;
  }
  std::cout << "Page: written: " << page << "\n";
  if (!ftp) {
    std::cout << "Upload: off (no --ftp-host given)\n";
    return 0;
  }
  const std::string server = ftp->ServerText("");
  if (!ftp->WaitIdle(std::chrono::seconds(60))) {
    std::cout << "Upload: not finished after 60 s: " << server << "\n";
    return 3;
  }
  window.DeliverNotes();
  // Every file sent in the run is said: the page first, as it always was,
  // then the live page's files; one that failed fails the run.
  const auto outcomes = ftp->Outcomes();
  const auto page_outcome = std::find_if(outcomes.begin(), outcomes.end(), [](const auto& named) {
    return named.first == kPageRemoteName;
  });
  UploadOutcome outcome;
  if (page_outcome != outcomes.end()) {
    outcome = page_outcome->second;
  } else {
    outcome.error = "the page was never sent";
  }
  const bool slash = !server.empty() && server.back() == '/';
  int code = 0;
  if (!outcome.ok) {
    std::cout << "Upload: failed: " << server << ": " << outcome.error << "\n";
    code = 3;
  } else {
    std::cout << "Upload: done: " << server << (site ? (slash ? "" : "/") : "/www/")
              << "RankingTable.htm\n";
  }
  for (const auto& [remote, other] : outcomes) {
    if (remote == kPageRemoteName) continue;
    // A site takes each file into its own folder; the FTP login folder keeps the path.
    const std::string where =
        server + (slash ? "" : "/") + (site ? remote.substr(remote.rfind('/') + 1) : remote);
    if (other.ok) {
      std::cout << "Upload: done: " << where << "\n";
    } else {
      std::cout << "Upload: failed: " << where << ": " << other.error << "\n";
      code = 3;
    }
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  using namespace tallix;
  Options o;
  if (const std::string fault = ParseOptions(argc, argv, o); !fault.empty()) {
    std::cerr << "tallix: " << fault << "\n" << Usage();
    return 2;
  }
  if (o.help) {
    std::cout << Usage() << "\nThe activity log: "
              << tallix::ChooseActivityLog(tallix::ProgramFolder(), o.log).path << "\n";
    return 0;
  }
  if (o.version) {
    std::cout << "tallix " TALLIX_VERSION "\n";
    return 0;
  }

  // Before any thread starts, so that the upload's thread never takes them.
  if (o.headless) BlockStopSignals();
  std::string failure;
  const std::unique_ptr<ProgramParts> program = BuildProgramParts(o, failure);
  if (!program) {
    std::cerr << failure << "\n";
    return 1;
  }
  // --once reports everything; --headless names the log in its own first line.
  if (!program->log_note().empty() && (o.once || program->log_unexpected()) && !o.headless)
    std::cerr << program->log_note() << std::endl;
  if (!program->warning().empty()) std::cerr << program->warning() << std::endl;
  if (program->server() != nullptr) {
    std::cerr << "Serving the live page at " << program->PageUrl() << std::endl;
  }

  if (!o.once && !o.headless) {
    return RunWindow(
        argc, argv, program->paths(),
        [&](FormControl& form, CommonDialog& dialog) { return program->For(form, dialog); },
        {.screen = o.screen,
         .operator_screen = o.operator_screen,
         .page_url = program->PageUrl(),
         .qr = o.qr});
  }
  HeadlessForm form;
  TerminalDialog dialog;
  FmTallix window(program->For(form, dialog));
  if (o.headless) return RunHeadless(window, std::cerr, o.refresh_ms);
  try {
    window.Form_Activate();
  } catch (const std::exception& e) {
    std::cerr << StartUpReport(e) << "\n";
    return 1;
  }
  const int once =
      ReportOnce(window, program->ftp(), program->paths().ToHost(kPagePath), !o.publish.empty());
  if (!o.print_appendix) return once;
  std::string waiting;
  try {
    waiting = window.PrintAppendix();
  } catch (const RunTimeError& e) {
    const std::string failure =
        "Appendix failed: error " + std::to_string(e.Number) + ": " + e.Description;
    window.WriteLog(failure);
    std::cerr << failure << "\n";
    return 4;
  }
  if (!waiting.empty()) {
    std::cout << "Appendix: queued, not printed: " << waiting << "\n";
    return 4;
  }
  std::cout << "Appendix: printed\n";
  return once;
}
