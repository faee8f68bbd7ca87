/*
 * Carries out the in-memory workbook's calls. Open works only after Start; it copies a known
 * file's sheets and selects none, so Worksheet must pick a sheet before cells, rows or printing
 * reach it through Current. Edits clear the saved flag, Open and MarkSaved set it. Close drops the
 * sheets, and Quit also marks the program stopped.
 */
#include "fakes/memory_workbook.h"

#include "core/run_time_error.h"

namespace tallix::spreadsheet {
namespace {

// Rows run from 1 to kMaxRow and columns from 1 to 16384; anything else raises a subscript error.
constexpr int kMaxRow = 1048576;

void RequireRow(int row) {
  if (row < 1 || row > kMaxRow) RaiseSubscript();
}

// Moves every cell at or below `from` by `by` rows; cells pushed past the
// last row are lost, as in a real sheet.
void ShiftRows(Sheet& sheet, int from, int by) {
  // Keys cannot change in place, so a new map is built. InsertRow(3) moves the cell at (5,2) to
  // (6,2) and leaves (2,2) where it is.
  Sheet moved;
  for (auto& [at, cell] : sheet) {
    if (at.first < from) {
      moved.emplace(at, std::move(cell));
    } else if (at.first + by >= 1 && at.first + by <= kMaxRow) {
      moved.emplace(std::make_pair(at.first + by, at.second), std::move(cell));
    }
  }
  sheet = std::move(moved);
}

}  // namespace

void MemoryWorkbook::Start() {
  running_ = true;
  ++starts_;
}

void MemoryWorkbook::Open(const std::string& path) {
  if (!running_) throw RunTimeError(91, "Object variable not set");
  const auto found = files_.find(path);
  if (found == files_.end()) throw RunTimeError(err::kFileNotFound, "File not found: " + path);
  sheets_ = found->second;  // a copy: the file keeps its sheets
  open_ = true;
  saved_ = true;
  // Zero means no sheet is picked, so Current raises error 91 until Worksheet is called.
  current_ = 0;
}

void MemoryWorkbook::Worksheet(int index) {
  // Sheet indexes are 1-based: with two sheets only 1 and 2 are accepted.
  if (!open_ || index < 1 || index > static_cast<int>(sheets_.size())) RaiseSubscript();
  current_ = index;
}

Sheet& MemoryWorkbook::Current() {
  if (!open_ || current_ == 0) throw RunTimeError(91, "Object variable not set");
  return sheets_[static_cast<std::size_t>(current_ - 1)];
}

void MemoryWorkbook::SetValue(int row, int column, const CellValue& value) {
  RequireRow(row);
  if (column < 1 || column > 16384) RaiseSubscript();
  Current()[{row, column}].value = value;
  saved_ = false;
}

void MemoryWorkbook::SetNumberFormat(int row, int column, const std::string& format) {
  RequireRow(row);
  if (column < 1 || column > 16384) RaiseSubscript();
  Current()[{row, column}].format = format;
  saved_ = false;
}

void MemoryWorkbook::InsertRow(int row) {
  RequireRow(row);
  ShiftRows(Current(), row, 1);
  saved_ = false;
}

void MemoryWorkbook::DeleteRow(int row) {
  RequireRow(row);
  Sheet& sheet = Current();
  // The row's cells go first; otherwise they would stay at `row` and block the shifted cells,
  // which emplace will not overwrite. Deleting row 4 then moves (5,1) to (4,1).
  std::erase_if(sheet, [row](const auto& entry) { return entry.first.first == row; });
  ShiftRows(sheet, row + 1, -1);
  saved_ = false;
}

void MemoryWorkbook::PrintOut(const std::string& title) {
  // The sheet is copied, so later edits do not alter what was printed. Printing leaves the saved
  // flag unchanged.
  printed_.push_back({current_, Current(), title});
}

void MemoryWorkbook::MarkSaved() {
  if (!open_) throw RunTimeError(91, "Object variable not set");
  saved_ = true;
}

void MemoryWorkbook::Close() {
  open_ = false;
  current_ = 0;
  sheets_.clear();
}

void MemoryWorkbook::Quit() {
  // Quit closes first, so the sheets are dropped along with the running flag.
  Close();
  running_ = false;
}

}  // namespace tallix::spreadsheet
