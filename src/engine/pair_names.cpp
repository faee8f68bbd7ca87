/*
 * Turns PlayerNumbers rows into player names and pair names. ReadPlayerNumbers runs the room's
 * names query from its LastTimeLog. It finds each row's section with Sections::FileRow and stores
 * the name through FileName in that section's state. Each row's TimeLog then moves LastTimeLog on.
 * A failure at any step adds a line to the result instead of stopping the read. FileName and
 * RestoreNorthSouthPairNames both build pair names through FormatPairName.
 */
#include "engine/pair_names.h"

#include "core/checked.h"
#include "core/date_time.h"
#include "core/run_time_error.h"
#include "core/text.h"
#include "core/value.h"

namespace tallix {
namespace {

std::string Surname(const std::string& name) {
  // Split always returns at least one part, so back() exists: "Ann Lee" gives "Lee".
  return Split(name, ' ').back();
}

// Files one name under the pair seated at `table` in round 1; a table or
// pair outside the lists raises before anything is stored.
void FileName(SessionState& s, const Value& direction, const Value& table,
              const std::string& name) {
  // A direction other than N, S, E or W stores nothing and raises nothing.
  if (IsEqual(direction, "N") || IsEqual(direction, "S")) {
    const int p = s.TableNSPair(ToInteger(table));
    std::string& seat = IsEqual(direction, "N") ? s.NorthName(p) : s.SouthName(p);
    seat = name;
    s.NSPairName(p) = FormatPairName(s.NorthName(p), s.SouthName(p));
  } else if (IsEqual(direction, "E") || IsEqual(direction, "W")) {
    const int q = s.TableEWPair(ToInteger(table));
    std::string& seat = IsEqual(direction, "E") ? s.EastName(q) : s.WestName(q);
    seat = name;
    s.EWPairName(q) = FormatPairName(s.EastName(q), s.WestName(q));
    // With one field, the north-south pair of the same number shows the east-west name.
    if (!s.TwoFields) s.NSPairName(q) = s.EWPairName(q);
  }
}

}  // namespace

std::string FormatPairName(std::string& first, std::string& second) {
  first = Trim(first);
  second = Trim(second);
  // When either name is empty there is no shortening: "Ann Lee" and "" give "Ann Lee & ".
  if (first.empty() || second.empty()) return first + " & " + second;
  std::string shown = first;
  const std::string surname = Surname(second);
  // "Ann Lee" and "Bob Lee" give "Ann & Bob Lee". A one-word first name such as "Lee" has no "
  // Lee" to remove and stays whole.
  if (Surname(first) == surname) shown = Replace(first, " " + surname, "");
  return shown + " & " + second;
}

std::vector<std::string> ReadPlayerNumbers(SessionState& s, jet::Database& db, Timer& timer) {
  Sections sections(s);
  return ReadPlayerNumbers(sections, db, timer);
}

std::vector<std::string> ReadPlayerNumbers(Sections& sections, jet::Database& db, Timer& timer) {
  // The query and the last time read are the room's: one query a pass.
  SessionState& room = *sections[0].s;
  std::vector<std::string> bad_rows;
  // The stored query is completed with the last time read and a closing '#'.
  const std::string query = room.NamesQuery + FormatQueryDate(room.LastTimeLog) + "#";
  auto rs = db.OpenRecordset(query);
  while (!rs->Eof()) {
    const Value direction = rs->Field("Direction");
    const Value table = rs->Field("Table");
    const Value name = rs->Field("Name");
    const Value time_log = rs->Field("TimeLog");
    // The Section field is read only when the rows are filtered by section; otherwise the section
    // value is Null.
    const Value section_id = sections.Filtered() ? rs->Field("Section") : Value();
    const auto left_out = [&](const char* field, const Value& v, const RunTimeError& e,
                              const Section* section) {
      const std::string where =
          section && sections.Several() ? "section " + section->Letter + ", " : "";
      bad_rows.push_back("Name left out: " + where + "table " + Describe(table) + ", seat " +
                         Describe(direction) + ": " + field + " " + Describe(v) + ": Error " +
                         std::to_string(e.Number) + ": " + e.Description);
    };
    Section* section = nullptr;
    try {
      // When the section cannot be found, `section` stays null and the name is skipped, but the
      // row's TimeLog is still read below.
      section = sections.FileRow(section_id);
    } catch (const RunTimeError& e) {
      left_out("Section", section_id, e, nullptr);
    }
    std::string text;
    if (section) {
      try {
        // PrintableText strips controls and bidirectional marks before the name reaches any pair
        // name.
        text = PrintableText(TextOrEmpty(name));
        try {
          FileName(*section->s, direction, table, text);
        } catch (const RunTimeError& e) {
          left_out("Table", table, e, section);
        }
      } catch (const RunTimeError& e) {
        // The outer catch covers TextOrEmpty and PrintableText; table and seat failures are
        // reported by the inner catch under "Table".
        left_out("Name", name, e, section);
      }
    }
    // The TimeLog is read even for a row whose name was left out. Each good time overwrites
    // LastTimeLog, so the next query starts from the last row read.
    try {
      const DateTime t = time_log.AsDate();
      // A time no field can hold would break every later names query.
      if (!IsDateInRange(t)) RaiseOverflow();
      room.LastTimeLog = t;
    } catch (const RunTimeError& e) {
      left_out("TimeLog", time_log, e, section);
    }
    // Set again on every row, so a read that finds new names keeps the refresh at ten seconds.
    timer.SetInterval(10000);
    rs->MoveNext();
  }
  rs->Close();
  return bad_rows;
}

void RestoreNorthSouthPairNames(SessionState& s) {
  for (int p = 0; p <= kMaxPair; ++p) {
    const bool named = !s.NorthName(p).empty() || !s.SouthName(p).empty();
    // A pair with neither seat named gets an empty name rather than " & ".
    s.NSPairName(p) = named ? FormatPairName(s.NorthName(p), s.SouthName(p)) : std::string();
  }
}

}  // namespace tallix
