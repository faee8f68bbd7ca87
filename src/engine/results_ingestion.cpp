/*
 * Turns the ReceivedData table into result cells for each section. Each row is matched to a
 * section, then its fields are converted and range-checked one by one, and a contract is scored or
 * an adjusted remark is coded before anything of the row is written. Rows are filed into fresh
 * Cells made for this read, and only after the whole table has been read are those cells moved
 * into each section's SessionState. A row that fails becomes one "Result left out" line and none
 * of it is filed.
 */
#include "engine/results_ingestion.h"

#include <algorithm>
#include <set>

#include "core/checked.h"
#include "core/run_time_error.h"
#include "core/text.h"
#include "core/value.h"
#include "engine/contract_scoring.h"

namespace tallix {
namespace {

// A row that cannot be filed: the field at fault and why.
struct RowFault {
  std::string field;
  Value value;
  RunTimeError error;
};

// Reads one field of the current row through `convert`; a failure names the field.
template <class Convert>
auto Take(jet::Recordset& rs, const char* field, Convert convert) {
  // The field is read outside the try, so a database error here passes out as a plain RunTimeError
  // and not as a fault of the row; the raw value is kept so the fault can show what was sent.
  const Value v = rs.Field(field);
  try {
    return convert(v);
  } catch (const RunTimeError& e) {
    throw RowFault{field, v, e};
  }
}

int Board(const Value& v) {
  const int b = ToInteger(v);
  // Boards 0 through kMaxBoard are accepted; anything outside raises the subscript error, which
  // Take reports under the field's name.
  if (b < 0 || b > kMaxBoard) RaiseSubscript();
  return b;
}

int Table(const Value& v) {
  const int t = ToInteger(v);
  if (t < 0 || t > kMaxTable) RaiseSubscript();
  return t;
}

// Pair numbers beyond the pair lists could never be totalled.
uint8_t Pair(const Value& v) {
  const uint8_t p = ToByte(v);
  if (p > kMaxPair) RaiseSubscript();
  return p;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string FieldText(jet::Recordset& rs, const char* field) {
  try {
    // Used only to describe a row already left out, so a field that cannot be read shows as "?"
    // and the row's line is still written.
    return Describe(rs.Field(field));
  } catch (const RunTimeError&) {
    return "?";
  }
}

// A field as the terminal sent it; "" for Null or what has no text.
std::string SentText(jet::Recordset& rs, const char* field) {
  try {
    return PrintableText(TextOrEmpty(rs.Field(field)));
  } catch (const RunTimeError&) {
    return {};
  }
}

// `where` is a prefix such as "section B, " that goes before the table number when several
// sections are read.
std::string BadRowLine(jet::Recordset& rs, const RowFault& f, const std::string& where = "") {
  return "Result left out: " + where + "table " + FieldText(rs, "Table") + ", ID " +
         FieldText(rs, "ID") + ", board " + FieldText(rs, "Board") + ", round " +
         FieldText(rs, "Round") + ": " + f.field + " " + Describe(f.value) + ": Error " +
         std::to_string(f.error.Number) + ": " + f.error.Description;
}

struct Cells {
  BoardTable<uint8_t> ns, ew;
  BoardTable<int16_t> score;
  std::map<std::pair<int, int>, ResultDetail> details;
  std::set<std::pair<int, int>> not_played;
};

// Files the current row in `cells`, or throws RowFault and writes nothing.
uint8_t FileRow(jet::Recordset& rs, Cells& cells) {
  const Value remarks = rs.Field("Remarks");
  const bool erased = Take(rs, "Erased", [](const Value& v) { return FlagOrFalse(v); });
  // Round is converted before the erased or not-played branch, so a row with an unreadable round
  // is left out even when it would only clear a cell.
  const uint8_t round = Take(rs, "Round", [](const Value& v) { return ToByte(v); });
  // An erased row and a "Not played" row both empty the cell and differ only in not_played: an
  // erased row unmarks the cell, while a not-played row marks it.
  if (erased || IsEqual(remarks, "Not played")) {
    // A row outside the arrays has no cell to empty.
    try {
      const int b = Board(rs.Field("Board")), t = Table(rs.Field("Table"));
      cells.ns(b, t) = 0;
      cells.ew(b, t) = 0;
      cells.score(b, t) = 0;
      cells.details.erase({b, t});
      if (erased) {
        cells.not_played.erase({b, t});
      } else {
        cells.not_played.insert({b, t});
      }
    } catch (const RunTimeError&) {
    }
    return round;
  }
  // The unconverted board value is kept because ScoreContract takes the raw fields.
  const Value board = rs.Field("Board");
  const int b = Take(rs, "Board", Board);
  const int t = Take(rs, "Table", Table);
  const uint8_t ns = Take(rs, "PairNS", Pair);
  const uint8_t ew = Take(rs, "PairEW", Pair);
  int16_t score = 0;
  const std::string text = Take(rs, "Remarks", [](const Value& v) { return TextOrEmpty(v); });
  // A remark with a percent sign in it is taken as an adjusted score, and going through Take lets
  // a malformed one be reported under Remarks.
  if (InStr(text, "%") > 0) {
    score = Take(rs, "Remarks", [&](const Value&) { return AdjustedCode(text); });
  } else {
    const Value declarer = rs.Field("NS/EW"), contract = rs.Field("Contract");
    const Value result = rs.Field("Result");
    try {
      score = ScoreContract(board, declarer, contract, result);
    } catch (const ScoringError& e) {
      // The scorer names the input it rejected, so the line shows that field and its value as the
      // row holds it.
      throw RowFault{e.Input, rs.Field(e.Input), e};
    }
  }
  // Nothing is written until every field has converted and scored. A later row for the same board
  // and table overwrites this one.
  cells.ns(b, t) = ns;
  cells.ew(b, t) = ew;
  cells.score(b, t) = score;
  cells.not_played.erase({b, t});
  cells.details[{b, t}] = {round, SentText(rs, "Contract"), SentText(rs, "NS/EW"),
                           SentText(rs, "Result"), PrintableText(text)};
  return round;
}

}  // namespace

// Only a trimmed text of exactly seven characters in the form dd%?dd% is accepted, and the
// character at index 3 is not checked. For "60%-40%" the digits at 0 and 4 make 64, so the code is
// 33 - 64 = -31; for "50%-50%" it is 33 - 55 = -22.
int16_t AdjustedCode(const std::string& remarks) {
  const std::string r = Trim(remarks);
  const bool adjusted = r.size() == 7 && IsDigit(r[0]) && IsDigit(r[1]) && r[2] == '%' &&
                        IsDigit(r[4]) && IsDigit(r[5]) && r[6] == '%';
  if (!adjusted) throw RunTimeError(err::kInvalidCall, "Not an adjusted score such as 60%-40%");
  return static_cast<int16_t>(33 - ((r[0] - '0') * 10 + (r[4] - '0')));
}

ReceivedDataRead ReadReceivedData(SessionState& s, jet::Database& db) {
  Sections sections(s);
  return ReadReceivedData(sections, db);
}

ReceivedDataRead ReadReceivedData(Sections& sections, jet::Database& db) {
  ReceivedDataRead read;
  read.sections.resize(static_cast<std::size_t>(sections.Count()));
  std::vector<std::unique_ptr<Cells>> cells;
  // Each section starts from empty cells, so a row removed from the table also disappears from the
  // results.
  for (int i = 0; i < sections.Count(); ++i) cells.push_back(std::make_unique<Cells>());
  // A section's slot is its distance from the first section, so the pointer FileRow returns must
  // point into this same sequence.
  const auto index_of = [&](const Section* section) {
    return static_cast<std::size_t>(section - &sections[0]);
  };
  auto rs = db.OpenRecordset("ReceivedData");
  read.had_rows = !rs->Eof();
  while (!rs->Eof()) {
    Section* section = nullptr;
    Value section_id;
    try {
      // Only a filtered room reads the Section column; otherwise an empty Value is passed.
      if (sections.Filtered()) section_id = rs->Field("Section");
      section = sections.FileRow(section_id);
    } catch (const RunTimeError& e) {
      // A missing column is a fault of the table, not of one row. It ends the whole read before
      // any session's cells are replaced.
      if (e.Number == err::kNoSuchField) throw;
      ++read.rows;
      read.bad_rows.push_back(BadRowLine(*rs, RowFault{"Section", section_id, e}));
    }
    // A row whose section could not be read arrives here too, already counted and logged.
    if (section == nullptr) {  // another section's, when one is followed alone
      rs->MoveNext();
      continue;
    }
    ++read.rows;
    const std::size_t i = index_of(section);
    ReceivedDataRead::SectionRead& mine = read.sections[i];
    mine.had_rows = true;
    try {
      mine.CurrentRound = std::max(mine.CurrentRound, FileRow(*rs, *cells[i]));
    } catch (const RowFault& f) {
      read.bad_rows.push_back(
          BadRowLine(*rs, f, sections.Several() ? "section " + section->Letter + ", " : ""));
    }
    rs->MoveNext();
  }
  rs->Close();
  // Nothing readable is no reason to show every pair at nought.
  if (read.rows > 0 && read.bad_rows.size() == read.rows) return read;
  for (int i = 0; i < sections.Count(); ++i) {
    SessionState& s = *sections[i].s;
    s.ResultNSPair = cells[static_cast<std::size_t>(i)]->ns;
    s.ResultEWPair = cells[static_cast<std::size_t>(i)]->ew;
    s.ResultScore = cells[static_cast<std::size_t>(i)]->score;
    s.ResultDetails = std::move(cells[static_cast<std::size_t>(i)]->details);
    s.NotPlayed = std::move(cells[static_cast<std::size_t>(i)]->not_played);
    s.RoundRead = read.sections[static_cast<std::size_t>(i)].CurrentRound;
  }
  read.CurrentRound = read.sections.front().CurrentRound;
  return read;
}

}  // namespace tallix
