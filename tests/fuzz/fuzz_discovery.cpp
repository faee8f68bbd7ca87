// The control software's log as discovery reads it: any bytes, any length.
#include <cstdint>
#include <string>

#include "app/discovery.h"
#include "core/run_time_error.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_files.h"
#include "fakes/memory_form.h"
#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tallix::files::MemoryFileSystem fs;
  // The fuzzed bytes become the whole log at the path discovery reads.
  fs.Put("C:\\Bridgemate\\BMProLog.log", std::string(reinterpret_cast<const char*>(data), size));
  tallix::MemoryDialog dialog;
  // One queued empty name answers any fall-back to the open dialog as a cancel.
  dialog.files_to_choose = {""};
  tallix::ManualClock clock(tallix::MakeDateTime(2026, 12, 11, 19, 30, 0));
  tallix::SessionState s;
  try {
    // Only RunTimeError is expected; any other exception ends the run as a finding.
    tallix::FindDatabase(s, "", fs, dialog, clock, '/');
  } catch (const tallix::RunTimeError&) {
  }
  return 0;
}
