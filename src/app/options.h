#pragma once
// The command line: every option the program knows, its value's type, range
// and help line in one table (kOptionTable below), parsed once into Options.
// Adding an option: a field in Options and a row in the table, both here.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appendix/print_appendix.h"
#include "platform/transfer/ftp_transfer.h"

namespace tallix {

// The typed values; each field's initialiser is the option's default.
struct Options {
  bool once = false;
  bool print_appendix = false;
  AppendixLayout appendix_layout = AppendixLayout::kStandard;
  bool headless = false;
  std::string drive_c = {};   // "" for the default, ~/.wine/drive_c
  std::string ftp_host = {};  // "" switches publishing off
  int ftp_port = 21;
  std::string ftp_account = "tallix";
  std::string ftp_password_file = {};
  FtpTls ftp_tls = FtpTls::Try;
  std::string ftp_ca = {};
  std::string publish = {};                 // a site URL in place of the FTP options
  std::string publish_key = {};             // sftp: the private key file
  std::string publish_host_key = {};        // sftp: "SHA256:..." of the server's key
  std::string publish_known_hosts = {};     // sftp: "" for ~/.ssh/known_hosts
  bool live_page = true;                    // ranking.json and live.html beside the page
  int serve_port = 0;                       // the room's web server; 0: not serving
  std::string serve_address = {};           // "" for every address of this computer
  bool qr = false;                          // the page's QR code on screen from the start
  std::string log = {};                     // "" for the default place
  std::chrono::milliseconds refresh_ms{0};  // tests: --headless's interval; 0 for the timer's own
  std::string screen = {};           // the window's screen, "N" or a name; "" for the usual one
  std::string operator_screen = {};  // where dialogs open; "" for the primary
  std::string section = {};          // follow only the section of this letter; "" every section
  int section_seconds = 10;          // with several sections: seconds each stays on screen
  int reveal_from_round = 0;         // no standings before this round; 0 from the first
  int hide_last_rounds = 0;          // the last N rounds played blind; 0 none
  bool version = false;
  bool help = false;
  std::string command_line = {};  // every argument that is not an option, for "/?"
};

// One row of the table. `convert` stores the value's text in the options
// and returns "" or, when the text is no such value, the fault.
struct OptionRow {
  std::string_view name;
  std::string_view value;  // the value's name in the usage text; "" for a switch
  std::string_view help;   // may run over lines
  std::function<std::string(Options&, const std::string&)> convert;
};

namespace option_rows {

inline OptionRow Switch(std::string_view name, bool Options::*field, std::string_view help) {
  return {name, "", help, [field](Options& o, const std::string&) {
            o.*field = true;
            return std::string();
          }};
}

inline OptionRow Text(std::string_view name, std::string_view value, std::string Options::*field,
                      std::string_view help) {
  return {name, value, help, [field](Options& o, const std::string& v) {
            o.*field = v;
            return std::string();
          }};
}

// A whole number from `low` to `high`; `fault` says what is wanted.
OptionRow Number(std::string_view name, std::string_view value, int Options::*field, int low,
                 int high, std::string_view fault, std::string_view help);

// A section's letter: one to two letters.
inline OptionRow Letter(std::string_view name, std::string_view value, std::string Options::*field,
                        std::string_view help) {
  return {name, value, help, [field, name](Options& o, const std::string& v) {
            const bool letters = !v.empty() && v.size() <= 2 &&
                                 v.find_first_not_of(
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "abcdefghijklmnopqrstuvwxyz") == std::string::npos;
            if (!letters) return std::string(name) + " takes a section's letter, not " + v;
            o.*field = v;
            return std::string();
          }};
}

// Up to six digits of milliseconds ("" counts as 0).
OptionRow Milliseconds(std::string_view name, std::string_view value,
                       std::chrono::milliseconds Options::*field, std::string_view fault,
                       std::string_view help);

// One of a few words, each naming a value of the enum.
template <typename E>
OptionRow Choice(std::string_view name, std::string_view value, E Options::*field,
                 std::initializer_list<std::pair<std::string_view, E>> words,
                 std::string_view fault, std::string_view help) {
  std::vector<std::pair<std::string_view, E>> choices(words);
  return {name, value, help, [field, choices, name, fault](Options& o, const std::string& v) {
            for (const auto& [word, e] : choices)
              if (v == word) {
                o.*field = e;
                return std::string();
              }
            return std::string(name) + " " + std::string(fault) + ", not " + v;
          }};
}

}  // namespace option_rows

// Every option, in the order the usage text lists them.
inline const std::vector<OptionRow>& OptionTable() {
  using namespace option_rows;
  static const std::vector<OptionRow> table = {
      Switch("--once", &Options::once,
             "start up, run one refresh pass without a display, write and upload the\n"
             "page, say what happened; exit 0 only when all of it worked, else 3"),
      Switch("--print-appendix", &Options::print_appendix,
             "with --once: then print the appendix; exit 0 only when both sheets\n"
             "were printed, else 4"),
      Choice("--appendix-layout", "LAYOUT", &Options::appendix_layout,
             {{"standard", AppendixLayout::kStandard}, {"two-field", AppendixLayout::kTwoField}},
             "takes standard or two-field",
             "the appendix template's layout: standard (default) or two-field"),
      Switch("--headless", &Options::headless,
             "the refresh cycle without a display, until SIGINT or SIGTERM"),
      Text("--drive-c", "DIR", &Options::drive_c,
           "the folder that stands for drive C: (default ~/.wine/drive_c)"),
      Text("--ftp-host", "HOST", &Options::ftp_host,
           "publish the page by FTP to HOST (without it publishing is off)"),
      Number("--ftp-port", "N", &Options::ftp_port, 1, 65535, "needs a port number",
             "the FTP server's port (default 21)"),
      Number("--serve", "PORT", &Options::serve_port, 1, 65535, "needs a port number",
             "serve the live page to phones on this computer's network at\n"
             "http://THIS-COMPUTER:PORT/, each new ranking pushed at once"),
      Text("--serve-address", "ADDR", &Options::serve_address,
           "with --serve: listen only on this numeric address of this computer\n"
           "(default every address; 127.0.0.1 keeps it to this computer)"),
      Choice("--qr", "on|off", &Options::qr, {{"on", true}, {"off", false}}, "takes on or off",
             "with --serve: the page's address and QR code in the screen's corner\n"
             "from the start (default off; Alt+Q shows and hides it)"),
      Text("--ftp-account", "NAME", &Options::ftp_account,
           "the account on the publishing host (default tallix)"),
      Text("--ftp-password-file", "FILE", &Options::ftp_password_file,
           "its first line is the FTP password"),
      Choice("--ftp-tls", "MODE", &Options::ftp_tls,
             {{"try", FtpTls::Try}, {"require", FtpTls::Require}, {"off", FtpTls::Off}},
             "takes try, require or off",
             "try (default: TLS when the server offers it), require (no upload\n"
             "without TLS) or off"),
      Text("--ftp-ca", "FILE", &Options::ftp_ca, "a CA bundle for the FTP server's certificate"),
      Text("--publish", "URL", &Options::publish,
           "publish to the folder URL names: ftp://[USER@]HOST[:PORT]/DIR/,\n"
           "ftps://... (TLS required), sftp://USER@HOST[:PORT]/DIR/ or file:///DIR/\n"
           "(in place of --ftp-host, which means ftp://HOST/www/)"),
      Text("--publish-key", "FILE", &Options::publish_key,
           "sftp: the private key file to log in with (else the password file)"),
      Text("--publish-host-key", "SHA256", &Options::publish_host_key,
           "sftp: the server's key fingerprint, SHA256:... as ssh-keygen -l shows it"),
      Text("--publish-known-hosts", "FILE", &Options::publish_known_hosts,
           "sftp: a known_hosts file holding the server's key (default\n"
           "~/.ssh/known_hosts)"),
      Choice("--live-page", "on|off", &Options::live_page, {{"on", true}, {"off", false}},
             "takes on or off",
             "ranking.json and live.html published beside the page (default on)"),
      Text("--log", "FILE", &Options::log,
           "the activity log (default TallixLog.txt beside the program, or\n"
           "~/.local/state/tallix/TallixLog.txt when that folder cannot be written)"),
      Letter("--section", "LETTER", &Options::section,
             "follow only that section of a database that holds several"),
      Number("--section-seconds", "S", &Options::section_seconds, 2, 600,
             "needs a number of seconds",
             "with several sections: how long each stays on screen (default 10)"),
      Number("--reveal-from-round", "K", &Options::reveal_from_round, 1, 99, "needs a round number",
             "no standings on screen, page or live page before round K's first\n"
             "result (Alt+R reveals them, Alt+H holds them back again)"),
      Number("--hide-last-rounds", "N", &Options::hide_last_rounds, 1, 99,
             "needs a number of rounds",
             "the last N rounds played blind: the standings shown stay those after\n"
             "the round before them until Alt+R reveals them"),
      Milliseconds("--refresh-ms", "N", &Options::refresh_ms,
                   "takes a number of milliseconds, with --headless",
                   "with --headless, for tests: refresh every N ms"),
      Text("--screen", "N|NAME", &Options::screen,
           "the window full screen on screen N (from 1) or the screen so named\n"
           "(default: the second monitor, else the only one)"),
      Text("--operator-screen", "N|NAME", &Options::operator_screen,
           "where the operator's dialogs open (default: the primary screen when\n"
           "the window is on another)"),
      Switch("--version", &Options::version, "print the version and exit"),
      Switch("--help", &Options::help, "print this text and exit (also -h)"),
  };
  return table;
}

// The usage text, from the table.
std::string Usage();

// Parses the arguments (argv[0] is the program). "" when they are sound,
// else the fault, to be shown with the usage text (exit status 2).
std::string ParseOptions(int argc, const char* const* argv, Options& options);

}  // namespace tallix
