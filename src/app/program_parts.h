#pragma once
// The one place the program's parts are made from its options: the files
// and the database engine (with its reader helper) on the drive C: folder,
// the clock, the upload, the office helper, the password and the activity log's place. The window's
// form and dialog come from whoever shows it (Qt, the headless run, a test).
#include <memory>
#include <optional>
#include <string>

#include "app/fm_tallix.h"
#include "app/mapped_engine.h"
#include "app/options.h"
#include "core/clock.h"
#include "core/date_time.h"
#include "platform/files/files.h"
#include "platform/jet/mdb_engine.h"
#include "platform/serve/live_server.h"
#include "platform/spreadsheet/office_spreadsheet.h"
#include "platform/transfer/ftp_transfer.h"
#include "platform/transfer/transfer.h"

namespace tallix {

// A test's or a tool's own stand-ins; each one left empty is the program's own.
struct PartChoices {
  jet::Engine* engine = nullptr;
  const Clock* clock = nullptr;
  Transfer* transfer = nullptr;
  spreadsheet::Spreadsheet* workbook = nullptr;
  std::optional<HostDateFormat> date_format = {};  // the locale's by default
  std::string reader = {};  // the Jet reader helper; by default the program's own
};

class ProgramParts {
 public:
  // Use BuildProgramParts, which reports a failure to start.
  ProgramParts(const Options& options, std::string password, PartChoices choices);
  ProgramParts(const ProgramParts&) = delete;
  ProgramParts& operator=(const ProgramParts&) = delete;

  // The window's parts around the form and the dialog it is shown with.
  FmTallixParts For(FormControl& form, CommonDialog& dialog);

  const Options& options() const { return options_; }
  const files::PathMap& paths() const { return paths_; }
  // The program's own FTP upload; nullptr when publishing is off or a
  // stand-in was chosen.
  FtpTransfer* ftp() { return ftp_.get(); }
  // Where the activity log went when not beside the program, for standard
  // error; "" otherwise.
  const std::string& log_note() const { return log_note_; }
  // A warning for standard error and the log at start-up ("" for none).
  const std::string& warning() const { return warning_; }
  // The room's web server, listening; nullptr without --serve.
  serve::LiveServer* server() { return server_.get(); }
  // The page's address for a phone in the room, "http://HOST:PORT/"; ""
  // without --serve.
  std::string PageUrl() const;
  // Whether to say the note unasked: see LogLocation::unexpected.
  bool log_unexpected() const { return log_unexpected_; }

 private:
  Options options_;
  std::string password_;
  files::PathMap paths_;
  files::HostFileSystem host_files_;
  jet::MdbEngine mdb_;
  MappedEngine mapped_;
  SystemClock system_clock_;
  std::unique_ptr<FtpTransfer> ftp_;
  NoTransfer no_transfer_;
  spreadsheet::OfficeSpreadsheet office_;
  std::string log_path_;
  std::string log_note_;
  bool log_unexpected_ = false;
  PartChoices choices_;
  std::string warning_;
  std::unique_ptr<serve::LiveServer> server_;
  friend std::unique_ptr<ProgramParts> BuildProgramParts(const Options&, std::string&, PartChoices);
};

// The upload's settings from the options: the FTP ones, or the --publish site.
FtpSettings Settings(const Options& options);

// The parts for `options`; nullptr when the program cannot start (a password
// file that cannot be read), with `failure` the line for standard error.
std::unique_ptr<ProgramParts> BuildProgramParts(const Options& options, std::string& failure,
                                                PartChoices choices = {});

}  // namespace tallix
