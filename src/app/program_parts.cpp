#include "app/program_parts.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/log_location.h"
#include "app/program_folder.h"
#include "platform/files/regular_file.h"
#include "platform/serve/room_address.h"
#include "platform/transfer/curl_transfer.h"

namespace tallix {
namespace {

// The password every copy of the program shares, unless a club names its own.
constexpr const char* kSharedPassword = "qoradu";

// The first line of the password file; a club's own password in place of
// the shared one. `why` is set when it is refused.
bool ReadPassword(const std::string& path, std::string& password, std::string& why) {
  std::string text;
  if (!files::ReadRegularFile(path, text, why)) return false;
  // Without a newline, find gives npos and the whole text is the line.
  password = text.substr(0, text.find('\n'));
  // A file written with CRLF line ends leaves a '\r' at the end of the first line.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) why = "its first line is empty";
  return !password.empty();
}

// Hands each file to the server; ranking.json also goes to every open page.
std::function<void(const std::string&, std::string)> ServeInto(serve::LiveServer& server) {
  // The server is captured by reference, so it must outlive the returned function.
  return [&server](const std::string& name, std::string content) {
    // ranking.json is pushed to the pages that are open; every other name is stored as a file the
    // server hands out.
    if (name == "ranking.json") {
      server.Push(std::move(content));
    } else {
      server.SetFile(name, std::move(content));
    }
  };
}

// "SHA256:abc=" as ssh-keygen shows a key, or the bare base64: what libcurl compares.
std::string Fingerprint(std::string text) {
  // rfind at position 0 tests for the prefix, and 7 is the length of "SHA256:"; with the trailing
  // '=' padding dropped, "SHA256:abc=" becomes "abc".
  if (text.rfind("SHA256:", 0) == 0) text = text.substr(7);
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

}  // namespace

FtpSettings Settings(const Options& options) {
  FtpSettings settings{.port = options.ftp_port, .tls = options.ftp_tls, .ca_file = options.ftp_ca};
  settings.site = options.publish;
  settings.key_file = options.publish_key;
  settings.host_key_sha256 = Fingerprint(options.publish_host_key);
  settings.known_hosts = options.publish_known_hosts;
  const char* home = std::getenv("HOME");
  const std::string own = home ? std::string(home) + "/.ssh/known_hosts" : std::string();
  std::error_code ec;
  // ~/.ssh/known_hosts is filled in only when neither a known_hosts file nor a fingerprint was
  // given and the file exists; without HOME, it stays empty.
  if (settings.known_hosts.empty() && settings.host_key_sha256.empty() && !own.empty() &&
      std::filesystem::exists(own, ec)) {
    settings.known_hosts = own;
  }
  return settings;
}

// choices.reader is read for mdb_ before choices is moved into choices_; this holds because
// choices_ is declared after mdb_, and members are initialised in declaration order.
ProgramParts::ProgramParts(const Options& options, std::string password, PartChoices choices)
    : options_(options),
      password_(std::move(password)),
      paths_(options.drive_c.empty() ? files::PathMap::DefaultDriveC() : options.drive_c),
      host_files_(paths_),
      mdb_(choices.reader.empty() ? ProgramPart("tallix_reader") : choices.reader),
      mapped_(mdb_, paths_),
      office_(ProgramPart("tallix_office")),
      choices_(std::move(choices)) {
  if (!choices_.transfer && (!options.ftp_host.empty() || !options.publish.empty()))
    ftp_ = std::make_unique<CurlTransfer>(Settings(options));
  const LogLocation log = ChooseActivityLog(ProgramFolder(), options.log);
  log_path_ = log.path;
  log_note_ = log.note;
  log_unexpected_ = log.unexpected;
}

FmTallixParts ProgramParts::For(FormControl& form, CommonDialog& dialog) {
  Transfer& transfer = choices_.transfer ? *choices_.transfer
                       : ftp_            ? static_cast<Transfer&>(*ftp_)
                                         : no_transfer_;
  return FmTallixParts{
      .engine = choices_.engine ? *choices_.engine : mapped_,
      .files = host_files_,
      .paths = paths_,
      .form = form,
      .CommonDialog1 = dialog,
      .Inet1 = transfer,
      .clock = choices_.clock ? *choices_.clock : system_clock_,
      .date_format = choices_.date_format.value_or(HostDateFormat::FromLocale()),
      .command_line = options_.command_line,
      .log_path = log_path_,
      .ftp_host = options_.ftp_host,
      .ftp_account = options_.ftp_account,
      .ftp_password = password_,
      .publish_url = options_.publish,
      .workbook = choices_.workbook ? choices_.workbook : &office_,
      .appendix_layout = options_.appendix_layout,
      .live_page = options_.live_page,
      .live_assets = LiveAssetsFolder(),
      .serve = server_ ? ServeInto(*server_) : nullptr,
      .section = options_.section,
      .section_seconds = static_cast<double>(options_.section_seconds),
      .reveal = {options_.reveal_from_round, options_.hide_last_rounds},
  };
}

std::unique_ptr<ProgramParts> BuildProgramParts(const Options& options, std::string& failure,
                                                PartChoices choices) {
  // The shared password stays unless a password file is named and its first line is read.
  std::string password = kSharedPassword, why;
  if (!options.ftp_password_file.empty() &&
      !ReadPassword(options.ftp_password_file, password, why)) {
    failure = "Tallix could not start: error 53: File not found or its first line empty: " +
              options.ftp_password_file + ": " + why;
    return nullptr;
  }
  // curl would open it on the upload's thread, where a FIFO blocks every upload after.
  if (const std::string kind = files::NotRegularKind(options.ftp_ca);
      !options.ftp_ca.empty() && !kind.empty()) {
    failure =
        "Tallix could not start: --ftp-ca " + options.ftp_ca + ": " + kind + ", not a regular file";
    return nullptr;
  }
  // The site is checked from the same settings the upload would use, before any part is built.
  if (const std::string problem = SiteProblem(Settings(options)); !problem.empty()) {
    failure = "Tallix could not start: error 5: Invalid procedure call or argument: " + problem;
    return nullptr;
  }
  // ProgramParts is built only after every check has passed, so a failure leaves nothing
  // half-made.
  auto parts = std::make_unique<ProgramParts>(options, std::move(password), std::move(choices));
  // Others can read the club's password: it still works, and the club is told once.
  struct stat st {};
  // If stat fails, no warning is given; a read bit for the group or for others is enough to raise
  // it.
  if (!options.ftp_password_file.empty() && ::stat(options.ftp_password_file.c_str(), &st) == 0 &&
      (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    parts->warning_ = "Tallix: warning: others can read the password file " +
                      options.ftp_password_file + " (chmod 600 " + options.ftp_password_file + ")";
  }
  if (options.serve_port != 0) {
    // The option table only admits ports from 1 to 65535, so the cast keeps the value.
    parts->server_ = std::make_unique<serve::LiveServer>(serve::ServerOptions{
        .port = static_cast<uint16_t>(options.serve_port), .address = options.serve_address});
    try {
      // A runtime_error from Start becomes the failure line, and the parts built so far are
      // dropped with the returned nullptr.
      parts->server_->Start();
    } catch (const std::runtime_error& e) {
      failure = std::string("Tallix could not start: --serve: ") + e.what();
      return nullptr;
    }
  }
  return parts;
}

std::string ProgramParts::PageUrl() const {
  if (!server_) return "";
  // The port comes from the running server, not from the option.
  return serve::RoomUrl(serve::RoomHost(options_.serve_address, serve::HostAddresses()),
                        server_->Port());
}

}  // namespace tallix
