/*
 * Parses one table of a Jet file held in memory with libmdb and fills an AnswerBuilder with its
 * columns and rows. ReadMdbTable checks the signature and page alignment, opens the buffer, finds
 * the wanted table and the MSysObjects entry in the catalog, then has ReadRows count the catalog's
 * rows before reading the wanted table. ReadRows picks each column's CellKind with KindOf and
 * hands every value to Store. Any inconsistency that is noticed throws through RaiseDamaged, so a
 * damaged or half-written file ends in an error rather than a short table.
 */
#include "platform/jet/mdb_reader.h"

#include <mdbtools.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/run_time_error.h"

namespace tallix::jet {
namespace {

// Every damage found while parsing becomes err::kNotADatabase, the failed read the caller may
// retry.
[[noreturn]] void RaiseDamaged(std::string_view table, const std::string& what) {
  throw RunTimeError(err::kNotADatabase, "Could not read the table '" + std::string(table) + "': " +
                                             what + " (the file is damaged or was being written)");
}

struct HandleCloser {
  void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFreer {
  void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using TableDef = std::unique_ptr<MdbTableDef, TableFreer>;

// memcpy copies the four bytes without an aligned load, since a value may start at any offset on
// the page.
int32_t Int32At(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

// How the answer stores a column of this type.
CellKind KindOf(MdbHandle* mdb, const MdbColumn* col) {
  // Jet3 text is single-byte and later goes through Cp1252ToUtf8. Jet4 text is the possibly
  // compressed two-byte form that Jet4Text decodes.
  switch (col->col_type) {
    case MDB_BOOL:
      return CellKind::kFlag;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
      return CellKind::kWhole;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
      return CellKind::kFloating;
    case MDB_DATETIME:
      return CellKind::kDate;
    case MDB_TEXT:
      return IS_JET3(mdb) ? CellKind::kCp1252Text : CellKind::kJet4Text;
    case MDB_OLE:
    case MDB_BINARY:
    case MDB_COMPLEX:
      return CellKind::kNull;  // nothing the program reads
    default:
      return CellKind::kText;  // memo and replication ids: libmdb's own text of them
  }
}

// The current row's value of one column, from where libmdb found it.
void Store(MdbHandle* mdb, const MdbColumn* col, std::size_t column, CellKind kind,
           AnswerBuilder& out, std::string_view table) {
  // libmdb leaves the current row's value as an offset and length into mdb->pg_buf.
  const int start = col->cur_value_start;
  const int len = col->cur_value_len;
  if (kind == CellKind::kFlag) return out.Bits(column, len == 0);  // the null bit, inverted
  if (len == 0) return out.Null(column);
  // The bounds are checked against the page size before any byte is read, and before the kNull
  // shortcut, so a damaged OLE or binary value still fails the read.
  const int page = static_cast<int>(mdb->fmt->pg_size);
  if (start < 0 || len < 0 || start + len > page)
    RaiseDamaged(table, "a value of " + std::string(col->name) + " lies outside its page");
  if (kind == CellKind::kNull) return out.Null(column);
  const unsigned char* p = mdb->pg_buf + start;
  // Fixed-width types must have exactly their width. A short or long value means the row is
  // damaged, not truncated.
  const auto fixed = [&](int size) {
    if (len != size)
      RaiseDamaged(table, "a value of " + std::string(col->name) + " has a bad size");
  };
  switch (col->col_type) {
    case MDB_BYTE:
      fixed(1);
      return out.Whole(column, p[0]);
    case MDB_INT: {
      fixed(2);
      int16_t v;
      std::memcpy(&v, p, 2);
      return out.Whole(column, v);
    }
    case MDB_LONGINT:
      fixed(4);
      return out.Whole(column, Int32At(p));
    case MDB_MONEY: {
      fixed(8);
      int64_t v;
      std::memcpy(&v, p, 8);
      // Money is a 64-bit count of ten-thousandths. For example, a stored 12345 becomes 1.2345.
      return out.Number(column, static_cast<double>(v) / 10000.0);
    }
    case MDB_FLOAT: {
      fixed(4);
      float v;
      std::memcpy(&v, p, 4);
      return out.Number(column, static_cast<double>(v));
    }
    case MDB_DOUBLE:
    // A date is stored as a double, and the cell keeps its bits. The answer's kDate kind is what
    // wraps it as a DateTime.
    case MDB_DATETIME: {
      fixed(8);
      double v;
      std::memcpy(&v, p, 8);
      return out.Number(column, v);
    }
    case MDB_TEXT:
      if (!out.Text(column, p, static_cast<std::size_t>(len)))
        RaiseDamaged(table, "its texts are too large");
      return;
    default: {
      // Numeric and the remaining types go through libmdb's own text conversion, which allocates
      // with glib. The unique_ptr hands the text to g_free on every path, including the throws
      // below.
      char* text = col->col_type == MDB_NUMERIC
                       ? mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec)
                       : mdb_col_to_string(mdb, mdb->pg_buf, start, col->col_type, len);
      if (!text) RaiseDamaged(table, "the value of " + std::string(col->name) + " is unreadable");
      std::unique_ptr<char, void (*)(void*)> owned(text, g_free);
      if (col->col_type == MDB_NUMERIC) return out.Number(column, std::strtod(text, nullptr));
      if (!out.Text(column, text, std::strlen(text)))
        RaiseDamaged(table, "its texts are too large");
      return;
    }
  }
}

// Every row on the table's data pages into out (only counted when out is
// null). A writer stopped in the middle of an append leaves rows its
// definition does not count yet: they are rows, as for every other reader.
// Fewer rows than counted means pages went missing: that read fails.
void ReadRows(MdbHandle* mdb, MdbCatalogEntry* entry, std::string_view name,
              const std::vector<std::string>* wanted, AnswerBuilder* out) {
  // TableFreer releases the definition on every exit, including each RaiseDamaged throw.
  TableDef def(mdb_read_table(entry));
  if (!def) RaiseDamaged(name, "its definition is unreadable");
  if (!mdb_read_columns(def.get())) RaiseDamaged(name, "its columns are unreadable");
  // A column count that disagrees with the list actually read means the definition pages are
  // damaged.
  if (def->num_cols == 0 || def->columns->len != def->num_cols)
    RaiseDamaged(name, "its column list is incomplete");

  struct Wanted {
    const MdbColumn* col;
    CellKind kind;
  };
  std::vector<Wanted> cols;
  // With no out, no columns are registered and the loop below only counts rows. This is how the
  // catalog is checked.
  if (out) {
    out->Begin(def->name);
    for (unsigned i = 0; i < def->num_cols; ++i) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
      // Only the columns named in wanted are kept, and they stay in table order, so cell index c
      // matches the order of AddColumn.
      if (wanted && FindColumn(*wanted, col->name) < 0) continue;
      cols.push_back({col, KindOf(mdb, col)});
      out->AddColumn(col->name, cols.back().kind);
    }
  }
  mdb_rewind_table(def.get());
  std::size_t rows = 0;
  while (mdb_fetch_row(def.get())) {
    ++rows;
    if (!out) continue;
    out->StartRow();
    for (std::size_t c = 0; c < cols.size(); ++c)
      Store(mdb, cols[c].col, c, cols[c].kind, *out, name);
  }
  // Only fewer rows than counted fails. Extra rows from an unfinished append are kept.
  if (rows < def->num_rows)
    RaiseDamaged(name, std::to_string(rows) + " rows found where its definition counts " +
                           std::to_string(def->num_rows));
}

}  // namespace

void ReadMdbTable(char* bytes, std::size_t size, std::string_view table,
                  const std::vector<std::string>* columns, AnswerBuilder& out) {
  if (!LooksLikeJet(std::string_view(bytes, size)))
    RaiseDamaged(table, "the file does not begin as a Jet database does");
  // The buffer is parsed in place, so bytes must outlive the handle, which closes here on return
  // or throw.
  Handle mdb(mdb_open_buffer(bytes, size, MDB_NOFLAGS));
  if (!mdb) RaiseDamaged(table, "its first page is unreadable");
  // A file cut off mid-write usually ends inside a page, and that is caught here before libmdb
  // walks the pages.
  if (size % static_cast<std::size_t>(mdb->fmt->pg_size) != 0)
    RaiseDamaged(table, "the file does not end at a page boundary");
  GPtrArray* catalog = mdb_read_catalog(mdb.get(), MDB_ANY);
  if (!catalog) RaiseDamaged(table, "the list of tables is unreadable");

  MdbCatalogEntry* found = nullptr;
  MdbCatalogEntry* objects = nullptr;
  // MSysObjects is matched with exact case. The wanted table is matched ignoring case, and the
  // first match in catalog order wins.
  for (unsigned i = 0; i < catalog->len; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
    if (e->object_type != MDB_TABLE) continue;
    if (std::strcmp(e->object_name, "MSysObjects") == 0) objects = e;
    if (!found && EqualsIgnoringCase(e->object_name, table)) found = e;
  }
  // The catalog is itself a table: a part of it lost would hide tables.
  if (!objects) RaiseDamaged(table, "the list of tables is incomplete");
  // All catalog rows are counted only so that lost catalog pages fail the read. This runs before
  // the absence check, so a table hidden by damage reports damage rather than "no such table".
  ReadRows(mdb.get(), objects, "MSysObjects", nullptr, nullptr);
  if (!found) RaiseNoSuchTable(table);
  ReadRows(mdb.get(), found, table, columns, &out);
}

}  // namespace tallix::jet
