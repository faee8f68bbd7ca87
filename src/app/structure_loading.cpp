#include "app/structure_loading.h"

#include <cctype>
#include <memory>

#include "core/checked.h"
#include "core/run_time_error.h"
#include "core/text.h"

namespace tallix {
namespace {

// A non-zero test that, like every comparison with Null, is false for Null.
bool IsNonZero(const Value& v) {
  return !v.IsNull() && !IsEqual(v, 0);
}

// The title is a nicety: each of these three steps may fail on its own
// (no Description, an empty one) and leave the title as it stands.
void ReadTitle(SessionState& s, jet::Recordset& section) {
  int16_t p = 0;
  try {
    s.SessionTitle = PrintableText(section.Field("Description").AsText());
  } catch (const RunTimeError&) {
  }
  try {
    p = ToInteger(InStr(s.SessionTitle, "Session"));
  } catch (const RunTimeError&) {
  }
  try {
    if (p != 0) s.SessionTitle = Left(s.SessionTitle, p - 1);
  } catch (const RunTimeError&) {
  }
}

std::string TextOf(jet::Recordset& rs, const char* field) {
  try {
    return PrintableText(TextOrEmpty(rs.Field(field)));
  } catch (const RunTimeError&) {
    return {};
  }
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct SectionRow {
  Value id;
  std::string letter, description;
};

// One row of the Section table into `s`; the row's identity into `row`.
void ReadSectionRow(jet::Recordset& section, SessionState& s, SectionRow& row) {
  s.NumTables = ToByte(section.Field("Tables"));
  ReadTitle(s, section);
  try {
    row.id = section.Field("ID");
  } catch (const RunTimeError&) {
  }
  row.letter = Trim(TextOf(section, "Letter"));
  row.description = TextOf(section, "Description");
}

// Reads the Section table into `sections`: its first row alone as today's
// session when it has one row, else every row, or the one of `letter`.
void ReadSections(Sections& sections, jet::Database& db, const std::string& letter) {
  SessionState& first = *sections[0].s;
  auto table = db.OpenRecordset("Section");
  std::vector<SectionRow> rows;
  std::vector<std::unique_ptr<SessionState>> states;
  if (table->Eof()) table->Field("Tables");  // raises as reading a field of no row does
  while (!table->Eof()) {
    states.push_back(std::make_unique<SessionState>());
    rows.emplace_back();
    ReadSectionRow(*table, *states.back(), rows.back());
    table->MoveNext();
  }
  table->Close();

  const auto take = [](SessionState& into, const SessionState& from) {
    into.NumTables = from.NumTables;
    into.SessionTitle = from.SessionTitle;
  };
  // A section read on its own may lack an ID: its rows are not filed by it.
  if (letter.empty() && rows.size() == 1) {
    int32_t id = 0;
    try {
      id = ToLong(rows[0].id);
    } catch (const RunTimeError&) {
    }
    sections.Reset(id, rows[0].letter, rows[0].description);
    take(first, *states[0]);
    sections.SetFiltered(false);
    return;
  }
  std::size_t chosen = rows.size();
  if (!letter.empty()) {
    std::string letters;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (Upper(rows[i].letter) == Upper(letter) && chosen == rows.size()) chosen = i;
      letters += (letters.empty() ? "" : ", ") + rows[i].letter;
    }
    if (chosen == rows.size()) {
      throw NoSuchSection(err::kNoSuchField,
                          "Item not found in this collection: the database has no section " +
                              letter + "; its sections are " + letters);
    }
  }
  // Rows are filed by their section from here on: every section needs its ID.
  std::vector<int32_t> ids;
  for (const SectionRow& row : rows) ids.push_back(ToLong(row.id));
  bool first_taken = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool followed = chosen == rows.size() || i == chosen;
    if (!followed) continue;
    if (!first_taken) {
      sections.Reset(ids[i], rows[i].letter, rows[i].description);
      take(first, *states[i]);
      first_taken = true;
    } else {
      take(*sections.Add(ids[i], rows[i].letter, rows[i].description).s, *states[i]);
    }
  }
  for (const int32_t id : ids) sections.Ignore(id);
  sections.SetFiltered(true);
}

void ReadRoundData(Sections& sections, jet::Database& db, std::vector<std::string>& notes) {
  for (Section& section : sections) {
    section.s->NumBoards = 0;
    section.s->PlaysPerBoard = 0;
    section.s->TwoFields = true;
    section.s->Movement.clear();
  }

  auto rounds = db.OpenRecordset("RoundData");
  rounds->MoveFirst();
  while (!rounds->Eof()) {
    Section* section = nullptr;
    try {
      section = sections.FileRow(sections.Filtered() ? rounds->Field("Section") : Value());
    } catch (const RunTimeError& e) {
      if (e.Number == err::kNoSuchField) throw;  // rows without sections cannot be told apart
      notes.push_back("Movement row left out: table " + Describe(rounds->Field("Table")) +
                      ", round " + Describe(rounds->Field("Round")) + ": Section " +
                      Describe(rounds->Field("Section")) + ": Error " + std::to_string(e.Number) +
                      ": " + e.Description);
    }
    if (section == nullptr) {
      rounds->MoveNext();
      continue;
    }
    SessionState& s = *section->s;
    const Value high = rounds->Field("HighBoard");
    if (IsGreater(high, s.NumBoards)) s.NumBoards = ToByte(high);

    const Value low = rounds->Field("LowBoard");
    const Value ns = rounds->Field("NSPair");
    const Value ew = rounds->Field("EWPair");
    if (IsEqual(low, 1) && IsNonZero(ns) && IsNonZero(ew)) {
      s.PlaysPerBoard = IntAdd(s.PlaysPerBoard, 1);
    }

    // The movement is read for the live page only: a row it cannot read
    // leaves the row out of it and the display as it was.
    try {
      s.Movement.push_back({ToLong(rounds->Field("Round")), ToLong(rounds->Field("Table")),
                            ToByte(ns), ToByte(ew), ToLong(low), ToLong(high)});
    } catch (const RunTimeError&) {
    }

    if (IsEqual(rounds->Field("Round"), 1)) {
      const int table = ToLong(rounds->Field("Table"));
      s.TableNSPair(table) = ToByte(ns);
      s.TableEWPair(table) = ToByte(ew);
      if (IsNonZero(ns)) s.NSPairCount = ByteAdd(s.NSPairCount, 1);
    }

    // A North-South number above the table count: pairs are numbered across
    // both directions, so there is one field.
    if (IsGreater(ns, s.NumTables)) s.TwoFields = false;
    rounds->MoveNext();
  }
  rounds->Close();
}

void ReadStructure(Sections& sections, jet::Database& db, const std::string& letter,
                   std::vector<std::string>& notes) {
  ReadSections(sections, db, letter);
  ReadRoundData(sections, db, notes);
}

}  // namespace

std::vector<std::string> LoadSessionStructure(Sections& sections, jet::Engine& engine,
                                              const Clock& clock, const std::string& letter) {
  SessionState& s = *sections[0].s;
  s.NamesQuery = kNamesQuery;
  s.RoundSeconds = 900;
  s.RoundStart = clock.Now();
  s.LogEnabled = true;

  s.BWSDatabase = engine.OpenDatabase(s.BWSPath);
  std::vector<std::string> notes;
  ReadStructure(sections, *s.BWSDatabase, letter, notes);
  if (sections.Filtered()) s.NamesQuery = kSectionNamesQuery;
  for (Section& section : sections) {
    section.s->Top = ToByte((section.s->PlaysPerBoard - 1) * 2.0);
  }
  return notes;
}

void LoadSessionStructure(SessionState& s, jet::Engine& engine, const Clock& clock) {
  Sections sections(s);
  LoadSessionStructure(sections, engine, clock);
}

namespace {

std::string SectionChange(const SessionState& s, const SessionState& now) {
  const auto differs = [](const char* what, long long then, long long later) {
    return what + std::string(" ") + std::to_string(then) + ", now " + std::to_string(later);
  };
  if (now.NumTables != s.NumTables) return differs("tables", s.NumTables, now.NumTables);
  if (now.NumBoards != s.NumBoards) return differs("boards", s.NumBoards, now.NumBoards);
  if (now.PlaysPerBoard != s.PlaysPerBoard) {
    return differs("plays per board", s.PlaysPerBoard, now.PlaysPerBoard);
  }
  for (int t = 0; t <= kMaxTable; ++t) {
    const std::string table = "round 1 at table " + std::to_string(t) + ": ";
    if (now.TableNSPair(t) != s.TableNSPair(t)) {
      return differs((table + "north-south pair").c_str(), s.TableNSPair(t), now.TableNSPair(t));
    }
    if (now.TableEWPair(t) != s.TableEWPair(t)) {
      return differs((table + "east-west pair").c_str(), s.TableEWPair(t), now.TableEWPair(t));
    }
  }
  if (now.SessionTitle != s.SessionTitle) {
    return "title \"" + s.SessionTitle + "\", now \"" + now.SessionTitle + "\"";
  }
  return {};
}

}  // namespace

std::string StructureChange(const Sections& sections, jet::Database& db,
                            const std::string& letter) {
  auto first = std::make_unique<SessionState>();
  Sections now(*first);
  try {
    std::vector<std::string> notes;
    ReadStructure(now, db, letter, notes);
  } catch (const RunTimeError&) {
    return {};
  }
  if (now.Count() != sections.Count()) {
    return "sections " + std::to_string(sections.Count()) + ", now " + std::to_string(now.Count());
  }
  for (int i = 0; i < sections.Count(); ++i) {
    const Section &then = sections[i], &later = now[i];
    const std::string name = sections.Several() ? "section " + then.Letter + ": " : "";
    if (later.ID != then.ID && sections.Filtered()) {
      return name + "ID " + std::to_string(then.ID) + ", now " + std::to_string(later.ID);
    }
    const std::string change = SectionChange(*then.s, *later.s);
    if (!change.empty()) return name + change;
  }
  return {};
}

std::string StructureChange(const SessionState& s, jet::Database& db) {
  // Only the structure fields are compared; the record is not changed.
  Sections sections(const_cast<SessionState&>(s));
  return StructureChange(sections, db);
}

}  // namespace tallix
