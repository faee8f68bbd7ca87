#pragma once
// Sets the clock, log and query defaults, opens the database at BWSPath for
// the run and reads the session's structure and round-1 seating, for each
// section the display follows.
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/run_time_error.h"
#include "platform/jet/database.h"
#include "session/sections.h"
#include "session/session_state.h"

namespace tallix {

// The names query asks for rows at or after the last time read: a name
// entered in the same second as the last row read is not lost.
inline constexpr const char* kNamesQuery =
    "Select Direction, Table, Name, TimeLog From PlayerNumbers Where TimeLog >= #";
// The same when the rows are filed by their section.
inline constexpr const char* kSectionNamesQuery =
    "Select Direction, Table, Name, TimeLog, Section From PlayerNumbers Where TimeLog >= #";

// --section names a letter the Section table does not have (3265).
class NoSuchSection : public RunTimeError {
 public:
  using RunTimeError::RunTimeError;
};

// Loads into the sections' first state (the window's record) and, when the
// Section table has several rows, into one state for each further section.
// `letter` follows only the section of that letter ("" all of them); an
// unknown letter raises 3265 naming the letters there are. The result holds
// one line for each RoundData row left out because its section does not
// exist.
std::vector<std::string> LoadSessionStructure(Sections& sections, jet::Engine& engine,
                                              const Clock& clock, const std::string& letter = "");
// A session of one section, loaded into `s`.
void LoadSessionStructure(SessionState& s, jet::Engine& engine, const Clock& clock);

// What differs between the structure start-up read into the sections and
// the one the database holds now, such as "tables 3, now 4" (with several
// sections "section B: tables 3, now 4"); empty when they match or when the
// structure cannot be read now.
std::string StructureChange(const Sections& sections, jet::Database& db,
                            const std::string& letter = "");
std::string StructureChange(const SessionState& s, jet::Database& db);

}  // namespace tallix
