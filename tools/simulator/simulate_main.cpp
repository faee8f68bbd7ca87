// tallix_simulate: plays a pairs session into a session database the way the
// terminals' control software does, round by round at a chosen pace.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bws_build.h"
#include "session_simulator.h"

namespace {

namespace fs = std::filesystem;
using tallix::simulator::Movement;

// Printed after an unknown or incomplete option and when --drive-c is missing, each time following
// a one-line reason.
const char kUsage[] =
    "usage: tallix_simulate --drive-c DIR [--sections N] [--tables N[,N...]]\n"
    "         [--boards-per-round B] [--howell] [--movements M[,M...]] [--sit-out]\n"
    "         [--round-seconds S] [--seed K] [--until-round R] [--title TEXT]\n"
    "         [--database NAME]\n"
    "  --drive-c DIR        the folder that stands for drive C: (created when missing)\n"
    "  --sections N         sections A, B, ... played at the same time (default 1)\n"
    "  --tables N[,N...]    tables of the movement (default 7); one for each section,\n"
    "                       or one for all of them\n"
    "  --movements M[,M...] mitchell or howell, one for each section or one for all\n"
    "  --boards-per-round B boards a table plays each round (default 3)\n"
    "  --howell             a one-field Howell (default a two-field Mitchell)\n"
    "  --sit-out            one pair short: each round one table sits out\n"
    "  --round-seconds S    seconds a round lasts here, fractions allowed (default 60)\n"
    "  --seed K             the same K plays the same session (default 1)\n"
    "  --until-round R      stop when round R has been played (default all rounds)\n"
    "  --title TEXT         the session's description\n"
    "  --database NAME      the file's name in C:\\Bridgemate (default Live.bws)\n";

// Command-line settings: `session` holds the defaults every section starts from, and `tables` and
// `movements` override its size and movement for each section in SectionOptions.
struct Options {
  tallix::simulator::SessionOptions session;
  int sections = 1;
  std::vector<int> tables;          // one per section, or one for all
  std::vector<Movement> movements;  // likewise
  std::string drive_c;
  std::string database = "Live.bws";
  double round_seconds = 60;
  // 0 means play every round; Parse accepts 1 to 255 otherwise.
  int until_round = 0;
};

// "12,9" into {12, 9}; false when an item is not a whole number in range.
bool List(const std::string& text, int low, int high, std::vector<int>& out) {
  out.clear();
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = text.find(',', at);
    // When no comma is left, `comma` is npos and substr takes the rest of the text; for "12,9" the
    // items are "12", then "9" from position 3.
    const std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
    char* end = nullptr;
    const long v = std::strtol(item.c_str(), &end, 10);
    // An empty item, as in "12," or "12,,9", fails here, and so does any trailing text such as
    // "12x", because `end` must reach the item's end.
    if (item.empty() || *end != '\0' || v < low || v > high) return false;
    out.push_back(static_cast<int>(v));
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

// True only when all of `text` is one number; strtod also takes fractions and exponents, so "1e2"
// reads as 100.
bool Number(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

// Options may come in any order, and a later one overwrites an earlier one. A value option missing
// its value falls to the final "unknown or incomplete" branch, except the numeric ones and
// --tables, which print their own message.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    double v = 0;
    // Consumes the next argument only when there is one; the range is inclusive and the value
    // stays a double for the caller to truncate.
    auto number = [&](double low, double high) {
      if (!has_value || !Number(argv[++i], v) || v < low || v > high) {
        std::cerr << "tallix_simulate: " << a << " needs a number from " << low << " to " << high
                  << "\n";
        return false;
      }
      return true;
    };
    if (a == "--howell") {
      o.session.movement = Movement::kHowell;
    } else if (a == "--sit-out") {
      o.session.sit_out = true;
    } else if (a == "--drive-c" && has_value) {
      o.drive_c = argv[++i];
    } else if (a == "--title" && has_value) {
      o.session.title = argv[++i];
    } else if (a == "--database" && has_value) {
      o.database = argv[++i];
    } else if (a == "--tables") {
      if (!has_value || !List(argv[++i], 1, 60, o.tables)) {
        std::cerr << "tallix_simulate: --tables needs numbers from 1 to 60, as 12 or 12,9\n";
        return false;
      }
    } else if (a == "--sections") {
      if (!number(1, 26)) return false;
      o.sections = static_cast<int>(v);
    } else if (a == "--movements" && has_value) {
      o.movements.clear();
      std::string list = argv[++i];
      // Running up to `at == size` makes a trailing comma yield an empty name, which fails;
      // "mitchell,howell" reads "mitchell", moves `at` to 9, then reads "howell" and stops at 16.
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string m = list.substr(at, comma - at);
        if (m != "mitchell" && m != "howell") {
          std::cerr << "tallix_simulate: --movements takes mitchell or howell, not " << m << "\n";
          return false;
        }
        o.movements.push_back(m == "howell" ? Movement::kHowell : Movement::kMitchell);
        at = comma + 1;
      }
    } else if (a == "--boards-per-round") {
      if (!number(1, 42)) return false;
      o.session.boards_per_round = static_cast<int>(v);
    } else if (a == "--round-seconds") {
      // 0 lets every append happen back to back with no waiting.
      if (!number(0, 86400)) return false;
      o.round_seconds = v;
    } else if (a == "--seed") {
      // Any value in unsigned's 32-bit range; a fraction is truncated.
      if (!number(0, 4294967295.0)) return false;
      o.session.seed = static_cast<unsigned>(v);
    } else if (a == "--until-round") {
      if (!number(1, 255)) return false;
      o.until_round = static_cast<int>(v);
    } else {
      std::cerr << "tallix_simulate: unknown or incomplete option " << a << "\n" << kUsage;
      return false;
    }
  }
  if (o.drive_c.empty()) {
    std::cerr << "tallix_simulate: --drive-c is needed\n" << kUsage;
    return false;
  }
  // Zero or one value is shared by all sections; otherwise the count must equal --sections, so
  // --sections 2 --tables 12,9,8 fails.
  const auto fits = [&](std::size_t n) { return n <= 1 || static_cast<int>(n) == o.sections; };
  if (!fits(o.tables.size()) || !fits(o.movements.size())) {
    std::cerr << "tallix_simulate: --tables and --movements take one value, or one for each of the "
              << o.sections << " sections\n";
    return false;
  }
  return true;
}

// Each section's options: its letter and ID, its size and movement, a seed
// of its own (section A plays what a one-section session of the seed plays).
std::vector<tallix::simulator::SessionOptions> SectionOptions(const Options& o) {
  std::vector<tallix::simulator::SessionOptions> out;
  for (int k = 0; k < o.sections; ++k) {
    // No value gives the default, one value goes to every section, otherwise section k takes the
    // k-th; Parse has already checked the count.
    const auto pick = [&](const auto& list, auto fallback) {
      if (list.empty()) return fallback;
      return list.size() == 1 ? list[0] : list[static_cast<std::size_t>(k)];
    };
    tallix::simulator::SessionOptions s = o.session;
    s.tables = pick(o.tables, o.session.tables);
    s.movement = pick(o.movements, o.session.movement);
    s.section = k + 1;
    // --sections is capped at 26, so letters run from A to Z at most.
    s.letter = std::string(1, static_cast<char>('A' + k));
    // Section k plays seed + k, so with --seed 5 and two sections, A plays seed 5 and B plays seed
    // 6.
    s.seed = o.session.seed + static_cast<unsigned>(k);
    out.push_back(s);
  }
  return out;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // "YYYY-MM-DD" needs 11 bytes with the terminator.
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// An interruption (Ctrl+C, a kill, the terminal closing) waits until the
// append in hand is done, so the file is always a whole database.
class Uninterrupted {
 public:
  // Blocks the four signals for the object's lifetime; any that arrive stay pending and act once
  // the destructor restores the earlier mask.
  Uninterrupted() {
    sigset_t block;
    sigemptyset(&block);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old_);
  }
  ~Uninterrupted() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.session.date = Today();
  // Usage errors exit with 2, failures while writing with 1.
  if (!Parse(argc, argv, o)) return 2;
  const auto sections = SectionOptions(o);
  int rounds = 0;
  for (const auto& s : sections) {
    if (const std::string why = tallix::simulator::CheckOptions(s); !why.empty()) {
      std::cerr << "tallix_simulate: "
                << (sections.size() > 1 ? "section " + s.letter + ": " : std::string()) << why
                << "\n";
      return 2;
    }
    // The session lasts as long as its longest section.
    rounds = std::max(rounds, tallix::simulator::Rounds(s));
  }
  // A limit past the end is clamped, so --until-round 10 on a 7-round session plays 7.
  const int last_round = o.until_round > 0 ? std::min(o.until_round, rounds) : rounds;
  try {
    const fs::path folder = fs::path(o.drive_c) / "Bridgemate";
    fs::create_directories(folder);
    const std::string db = (folder / o.database).string();
    // Every delivery is computed before any file is touched; the loop below only waits and
    // appends.
    const auto deliveries = tallix::simulator::PlaySession(sections);
    {
      // The new database and its log line are written under one signal block.
      Uninterrupted hold;
      tallix::jetwriter::WriteBws(db, tallix::simulator::SessionStart(sections));
      std::ofstream log(folder / "BMProLog.log", std::ios::app | std::ios::binary);
      // The logged path is the Windows one under C:\Bridgemate, ended with CRLF.
      log << tallix::simulator::OpeningLine("C:\\Bridgemate\\" + o.database, std::time(nullptr))
          << "\r\n";
      if (!log.flush())
        throw std::runtime_error("cannot write " + (folder / "BMProLog.log").string());
    }
    std::cout << "tallix_simulate: " << db << ", " << rounds << " rounds" << std::endl;

    const auto start = std::chrono::steady_clock::now();
    int announced = 0;
    for (const auto& d : deliveries) {
      // Deliveries come in arrival order, so the first at or past the limit ends the loop; with a
      // limit of 3, one at 2.5 is kept and one at 3.0 is not.
      if (d.at >= last_round) break;
      // The round is the whole part of `at` plus one: 2.5 is round 3.
      const int round = static_cast<int>(d.at) + 1;
      // Times run from `start`, so a slow append does not delay later ones; at 2.5 with 60-second
      // rounds the wait ends 150 seconds in.
      std::this_thread::sleep_until(start +
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(d.at * o.round_seconds)));
      if (round > announced) {
        std::cout << "tallix_simulate: round " << round << std::endl;
        announced = round;
      }
      // Declared inside the loop body, so signals are blocked only during the append, and an
      // interruption during a wait stops the program at once.
      Uninterrupted hold;
      tallix::jetwriter::AppendBws(db, d.rows);
    }
    // Waits out the rest of the last round, so 7 rounds at 60 seconds take 420 seconds in all.
    std::this_thread::sleep_until(start +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(last_round * o.round_seconds)));
    std::cout << "tallix_simulate: played " << last_round << " of " << rounds << " rounds"
              << std::endl;
  } catch (const std::exception& e) {
    // Filesystem errors and write failures, including the log's flush, end here with exit code 1.
    std::cerr << "tallix_simulate: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
