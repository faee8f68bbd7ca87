// The reader helper as a process: one serves every database of an engine and
// is ended with the last of them; one that is killed, hangs past the time
// limit, ends without an answer or is missing fails the read with the
// reader's error, and nothing it started is left running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/run_time_error.h"
#include "mdb_backend.h"
#include "support/temp_folder.h"

namespace tallix::jet::testing {
namespace {

namespace fs = std::filesystem;

// This thread's children, ended or not, until they are reaped.
std::vector<pid_t> Children() {
  std::ifstream in("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  std::vector<pid_t> pids;
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

// Whether the process in `pid_file` still runs (an ended, unreaped one does not).
bool Alive(const fs::path& pid_file) {
  std::ifstream in(pid_file);
  pid_t pid = 0;
  if (!(in >> pid) || pid <= 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

std::string FirstBoard(Database& db) {
  auto rs = db.OpenRecordset("Select Board From ReceivedData");
  return rs->Eof() ? "" : Describe(rs->Field("Board"));
}

std::string Session(const std::string& path, int board) {
  jetwriter::WriteBws(path, {{"ReceivedData", {{{"ID", 1}, {"Board", board}}}}});
  return path;
}

TEST(ReaderHelperTest, OneReaderServesEveryDatabaseAndEndsWithTheLast) {
  TempFile one("one"), two("two");
  Session(one.path(), 1);
  Session(two.path(), 2);
  auto engine = std::make_unique<MdbEngine>(TALLIX_READER);
  auto first = engine->OpenDatabase(one.path());
  auto second = engine->OpenDatabase(two.path());
  EXPECT_TRUE(Children().empty());  // started at the first read

  // Reads in turn, each within moments of the last: each database sees its own file.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(FirstBoard(*first), "1");
    EXPECT_EQ(FirstBoard(*second), "2");
  }
  const std::vector<pid_t> reader = Children();
  ASSERT_EQ(reader.size(), 1u);

  // Killed between two reads: the next read starts another.
  ASSERT_EQ(::kill(reader[0], SIGKILL), 0);
  const fs::path pid_file = fs::path(one.path() + ".pid");
  std::ofstream(pid_file) << reader[0];
  while (Alive(pid_file)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  fs::remove(pid_file);
  Session(one.path(), 3);
  EXPECT_EQ(FirstBoard(*first), "3");
  const std::vector<pid_t> again = Children();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0], reader[0]);

  engine.reset();
  first.reset();
  EXPECT_EQ(FirstBoard(*second), "2");  // a database outlives its engine
  second.reset();
  EXPECT_TRUE(Children().empty());
}

TEST(ReaderHelperTest, FailuresAreReadErrorsAndNothingIsLeftRunning) {
  ::tallix::testing::TempFolder folder("tallix_reader");
  TempFile file;
  Session(file.path(), 1);
  const fs::path marker = folder.Path() / "child.pid";
  // Each fake reader leaves a child behind in its group, as a reader stuck in
  // a library might, and takes the request before it fails.
  const std::string child = "sleep 60 & echo $! > " + marker.string() + "; head -c 1 >/dev/null; ";
  const std::string what = "Could not read the table 'ReceivedData': ";
  const std::string why = " (the file is damaged or was being written)";
  struct Case {
    const char* name;
    std::string script;  // none: the reader is missing
    int error;
    std::string description;
  };
  const fs::path missing = folder.Path() / "missing";
  const Case cases[] = {
      {"killed", child + "kill -KILL $$", err::kNotADatabase,
       what + "the reader failed (Killed)" + why},
      {"hung", child + "sleep 60", err::kNotADatabase,
       what + "the reader did not finish within 300 ms" + why},
      {"no answer", child + "exit 0", err::kNotADatabase, what + "the reader gave no answer" + why},
      // A whole message of one byte: an answer that ends where its table's name should begin.
      {"cut short", child + "printf '\\001\\000\\000\\000\\000' >&0; sleep 60", err::kNotADatabase,
       what + "the reader's answer was cut short" + why},
      {"missing", "", err::kCannotOpenFile,
       "Could not start reading the database: " + missing.string() + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(marker);
    fs::path reader = missing;
    if (!c.script.empty()) {
      reader = folder.Path() / (std::string("reader_") + c.name);
      std::ofstream(reader) << "#!/bin/sh\n" << c.script << "\n";
      fs::permissions(reader, fs::perms::owner_all);
    }
    MdbOptions options;
    options.time_limit = std::chrono::milliseconds(300);
    auto db = MdbEngine(reader.string(), options).OpenDatabase(file.path());
    int error = 0;
    std::string description;
    try {
      db->OpenRecordset("ReceivedData");
    } catch (const RunTimeError& e) {
      error = e.Number;
      description = e.Description;
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(description, c.description);
    // The reader is ended and reaped with the read; SIGKILL to its group takes a moment to land.
    EXPECT_TRUE(Children().empty());
    for (int i = 0; i < 200 && Alive(marker); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Alive(marker));
  }
}

}  // namespace
}  // namespace tallix::jet::testing
