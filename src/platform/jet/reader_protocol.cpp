/*
 * Encodes and decodes the messages between the program and the reader helper, and turns a received
 * answer into a TableData. Each message on the socket is a u32 size followed by its bytes.
 * SendMessage gathers pieces into one stream, and ReceiveMessage reads one back either blocking or
 * against a deadline. AnswerBuilder collects a table as three flat arrays (null flags, 8-byte
 * cells, text bytes) that AppendTo writes after a header. AnswerTable validates all of these once,
 * so that At can read any field without checks. Jet4Text, LooksLikeJet and the Raise helpers serve
 * both sides.
 */
#include "platform/jet/reader_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "core/date_time.h"
#include "core/run_time_error.h"
#include "core/text.h"

namespace tallix::jet {
namespace {

// The byte form, all numbers in the machine's own order (both ends are one build):
// A request: text path, text table, u8 all columns, u32 columns, text each
//   column, u8 same file.
// An answer: u8 0, text table, u32 columns, u32 rows, u32 text bytes,
//   per column: text name, u8 kind; row after row, a u8 null flag per column;
//   row after row, an 8-byte cell per column (a text: u32 offset, u32 size); the texts.
//   or u8 1, u32 error number, text description.
// A text is u32 size, then its bytes.
void PutU32(std::string& out, uint32_t v) {
  // The four bytes of v go out in the machine's order, matching Cursor::U32 on the other end.
  out.append(reinterpret_cast<const char*>(&v), 4);
}
void PutText(std::string& out, std::string_view s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out.append(s);
}

// These kinds keep an offset and size into the texts rather than a value in the cell.
bool IsText(CellKind kind) {
  return kind == CellKind::kText || kind == CellKind::kJet4Text || kind == CellKind::kCp1252Text;
}

class Cursor {
 public:
  Cursor(const char* p, std::size_t n) : p_(p), n_(n) {}
  const char* Take(std::size_t n) {
    // The check is written as a subtraction so that a huge n cannot overflow pos_ + n and slip
    // past.
    if (n_ - pos_ < n) throw std::out_of_range("short answer");
    const char* p = p_ + pos_;
    pos_ += n;
    return p;
  }
  uint8_t U8() { return static_cast<uint8_t>(*Take(1)); }
  uint32_t U32() {
    uint32_t v;
    std::memcpy(&v, Take(4), 4);
    return v;
  }
  std::string Text() {
    const uint32_t n = U32();
    return std::string(Take(n), n);
  }
  std::size_t Left() const { return n_ - pos_; }

 private:
  const char* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

class AnswerTable : public TableData {
 public:
  AnswerTable(std::unique_ptr<char[]> bytes, std::size_t size) : bytes_(std::move(bytes)) {
    Cursor in(bytes_.get(), size);
    // A first byte other than 0 is an error answer, and it is rethrown here as the reader's own
    // RunTimeError number and text.
    if (in.U8() != 0) {
      const int number = static_cast<int>(in.U32());
      throw RunTimeError(number, in.Text());
    }
    name_ = in.Text();
    const uint32_t columns = in.U32();
    rows_ = in.U32();
    const uint32_t text_size = in.U32();
    // Checked before anything is sized by it: a column takes 5 bytes at least.
    if (static_cast<uint64_t>(columns) * 5 > in.Left())
      throw std::out_of_range("answer larger than its bytes");
    names_.reserve(columns);
    cols_.resize(columns);
    for (Col& c : cols_) {
      names_.push_back(in.Text());
      const uint8_t kind = in.U8();
      if (kind > static_cast<uint8_t>(CellKind::kCp1252Text))
        throw std::out_of_range("bad cell kind");
      c.kind = static_cast<CellKind>(kind);
    }
    // With columns nonzero, dividing back detects a product that wrapped around size_t.
    const std::size_t cells = static_cast<std::size_t>(rows_) * columns;
    if (columns > 0 && cells / columns != rows_) throw std::out_of_range("answer too large");
    // One null byte per cell comes first, and Take bounds it against what is left.
    nulls_ = reinterpret_cast<const uint8_t*>(in.Take(cells));
    // Comparing cells with Left() / 8 avoids overflow in cells * 8 before that many bytes are
    // taken.
    if (cells > in.Left() / 8) throw std::out_of_range("short answer");
    cells_ = in.Take(cells * 8);
    texts_ = in.Take(text_size);
    texts_size_ = text_size;
    // Trailing bytes mean the two ends disagree on the layout, so the answer is refused.
    if (in.Left() != 0) throw std::out_of_range("answer longer than its table");
    // Every text within the texts, so that reading a field cannot fail.
    for (std::size_t c = 0; c < columns; ++c) {
      if (!IsText(cols_[c].kind)) continue;
      for (std::size_t at = c; at < cells; at += columns) {
        const uint64_t bits = CellBits(at);
        // The low half is the offset and the high half the size. For example, offset 10 and size 5
        // need texts_size_ of at least 15. Each side is at most 2^32 - 1, so the uint64_t sum
        // cannot wrap.
        if (!nulls_[at] && (bits & 0xFFFFFFFF) + (bits >> 32) > texts_size_)
          throw std::out_of_range("text outside the answer");
      }
    }
  }

  const std::string& Name() const override { return name_; }
  const std::vector<std::string>& Columns() const override { return names_; }
  std::size_t RowCount() const override { return rows_; }

  // row and column are not checked here. Callers must stay below RowCount() and Columns().size().
  Value At(std::size_t row, std::size_t column) const override {
    const Col& c = cols_[column];
    const std::size_t at = row * cols_.size() + column;
    if (nulls_[at]) return Value();
    const uint64_t bits = CellBits(at);
    // text and size are only meaningful for the text kinds. For the other kinds the cell's bits
    // are the value itself.
    const char* text = texts_ + (bits & 0xFFFFFFFF);
    const std::size_t size = static_cast<std::size_t>(bits >> 32);
    switch (c.kind) {
      case CellKind::kNull:
        return Value();
      case CellKind::kFlag:
        // Store writes a flag's bits as true when the value was not null, so any nonzero cell is
        // true.
        return Value(bits != 0);
      case CellKind::kWhole:
        // Store puts whole numbers in as their 64-bit value, and the cast back recovers the sign.
        return Value(static_cast<int64_t>(bits));
      case CellKind::kFloating:
        return Value(std::bit_cast<double>(bits));
      case CellKind::kDate:
        return Value(DateTime{std::bit_cast<double>(bits)});
      case CellKind::kText:
        return Value(std::string(text, size));
      case CellKind::kJet4Text:
        return Value(Jet4Text(reinterpret_cast<const unsigned char*>(text), size));
      case CellKind::kCp1252Text:
        return Value(Cp1252ToUtf8(std::string_view(text, size)));
    }
    return Value();
  }

 private:
  struct Col {
    CellKind kind = CellKind::kNull;
  };
  uint64_t CellBits(std::size_t at) const {
    uint64_t bits;
    std::memcpy(&bits, cells_ + at * 8, 8);
    return bits;
  }

  // The answer bytes are owned here, and nulls_, cells_ and texts_ point into them for the table's
  // lifetime.
  std::unique_ptr<char[]> bytes_;
  std::string name_;
  std::vector<std::string> names_;
  std::vector<Col> cols_;
  std::size_t rows_ = 0;
  const uint8_t* nulls_ = nullptr;  // row after row, one for each column
  const char* cells_ = nullptr;
  const char* texts_ = nullptr;
  std::size_t texts_size_ = 0;
};

// Writes cp as UTF-8 at out; the bytes written.
std::size_t PutUtf8(char* out, uint32_t cp) {
  // Each branch covers one UTF-8 length by the code point's range: under 0x80 one byte, under
  // 0x800 two, under 0x10000 three, and otherwise four.
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Blocking read of exactly n bytes; false at end of stream.
bool ReceiveAll(int fd, char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::recv(fd, p, n, 0);
    if (k < 0 && errno == EINTR) continue;
    // Zero from recv is the peer closing. The stream ends there, even in the middle of a message.
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

}  // namespace

// The fields go in the order DecodeRequest reads them. Changing either side alone makes the reader
// refuse every request.
std::string EncodeRequest(const ReadRequest& r) {
  std::string out;
  PutText(out, r.path);
  PutText(out, r.table);
  out += static_cast<char>(r.all_columns);
  PutU32(out, static_cast<uint32_t>(r.columns.size()));
  for (const std::string& c : r.columns) PutText(out, c);
  out += static_cast<char>(r.same_file);
  return out;
}

ReadRequest DecodeRequest(std::string_view bytes) {
  Cursor in(bytes.data(), bytes.size());
  ReadRequest r;
  r.path = in.Text();
  r.table = in.Text();
  r.all_columns = in.U8() != 0;
  const uint32_t columns = in.U32();
  // Each column text takes at least its 4-byte size, so a count that could not fit is refused
  // before resize allocates for it.
  if (columns > in.Left() / 4) throw std::out_of_range("request larger than its bytes");
  r.columns.resize(columns);
  for (std::string& c : r.columns) c = in.Text();
  r.same_file = in.U8() != 0;
  if (in.Left() != 0) throw std::out_of_range("request longer than its fields");
  return r;
}

bool SendMessage(int fd, const std::vector<std::string_view>& pieces) {
  uint32_t size = 0;
  // The first iovec points at size itself, so the total summed below is what goes out, even though
  // the vector is built first.
  std::vector<iovec> iov{{&size, 4}};
  for (std::string_view p : pieces) {
    size += static_cast<uint32_t>(p.size());
    // Empty pieces add nothing to the size and are left out of the iovec list.
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
  }
  std::size_t first = 0;
  while (first < iov.size()) {
    msghdr msg{};
    msg.msg_iov = iov.data() + first;
    // At most IOV_MAX entries are passed per call, and the loop sends the rest on later turns.
    msg.msg_iovlen = std::min<std::size_t>(iov.size() - first, IOV_MAX);
    const ssize_t k = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    auto sent = static_cast<std::size_t>(k);
    while (first < iov.size() && sent >= iov[first].iov_len) sent -= iov[first++].iov_len;
    if (sent > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + sent;
      iov[first].iov_len -= sent;
    }
  }
  return true;
}

bool ReceiveMessage(int fd, std::string& message) {
  uint32_t n = 0;
  if (!ReceiveAll(fd, reinterpret_cast<char*>(&n), 4)) return false;
  // The 4-byte header is trusted for the size. Both ends are one build, and the sender wrote it.
  message.resize(n);
  return ReceiveAll(fd, message.data(), n);
}

Received ReceiveMessage(int fd, std::chrono::steady_clock::time_point deadline,
                        std::unique_ptr<char[]>& message, std::size_t& size) {
  uint32_t header = 0;
  std::size_t want = 4, got = 0;
  bool have_size = false;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Received::kTimedOut;
    pollfd p{fd, POLLIN, 0};
    // poll takes an int timeout in milliseconds, so a far deadline is clamped to INT_MAX.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready < 0 && errno != EINTR) return Received::kEnded;
    if (ready <= 0) continue;
    // First the header's four bytes are filled, then the body, each tracked by got and want.
    char* into = have_size ? message.get() + got : reinterpret_cast<char*>(&header) + got;
    const ssize_t n = ::recv(fd, into, want - got, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Received::kEnded;
    got += static_cast<std::size_t>(n);
    if (got < want) continue;
    if (have_size) return Received::kMessage;
    have_size = true;
    message.reset(new char[header]);
    size = want = header;
    got = 0;
    // A zero-size message is complete as soon as its header arrives.
    if (want == 0) return Received::kMessage;
  }
}

// Begin clears everything, so one builder can serve request after request and reuse its
// allocations.
void AnswerBuilder::Begin(std::string_view table) {
  table_ = table;
  columns_.clear();
  rows_ = 0;
  nulls_.clear();
  cells_.clear();
  texts_.clear();
}

std::size_t AnswerBuilder::AddColumn(std::string_view name, CellKind kind) {
  columns_.push_back({std::string(name), kind});
  return columns_.size() - 1;
}

void AnswerBuilder::StartRow() {
  // Each row adds one entry per column to both arrays. For example, with 3 columns, row 2 starts
  // at index 6.
  const std::size_t at = rows_ * columns_.size();
  ++rows_;
  nulls_.resize(at + columns_.size());
  cells_.resize(at + columns_.size());
  // The row pointers are taken again after every resize, because growing the arrays may move them.
  row_nulls_ = nulls_.data() + at;
  row_cells_ = cells_.data() + at;
}

void AnswerBuilder::Number(std::size_t column, double v) {
  // The double's bits are stored unchanged. AnswerTable::At bit_casts them back for kFloating and
  // kDate.
  Bits(column, std::bit_cast<uint64_t>(v));
}

bool AnswerBuilder::Text(std::size_t column, const void* bytes, std::size_t size) {
  const std::size_t offset = texts_.size();
  // Offset and size each must fit in 32 bits of the cell. Returning false lets Store fail the read
  // instead of wrapping.
  if (offset + size > 0xFFFFFFFF) return false;
  texts_.append(static_cast<const char*>(bytes), size);
  // The low 32 bits hold the offset into the texts and the high 32 bits the size.
  Bits(column, offset | (static_cast<uint64_t>(size) << 32));
  return true;
}

void AnswerBuilder::AppendTo(std::string& out, std::vector<std::string_view>* rest) const {
  // The leading 0 marks a table answer. AppendErrorAnswer writes 1.
  out += '\0';
  PutText(out, table_);
  PutU32(out, static_cast<uint32_t>(columns_.size()));
  PutU32(out, static_cast<uint32_t>(rows_));
  PutU32(out, static_cast<uint32_t>(texts_.size()));
  for (const Column& c : columns_) {
    PutText(out, c.name);
    out += static_cast<char>(c.kind);
  }
  const std::string_view arrays[] = {
      {reinterpret_cast<const char*>(nulls_.data()), nulls_.size()},
      {reinterpret_cast<const char*>(cells_.data()), cells_.size() * 8},
      texts_};
  // With rest, the three arrays are sent from where they lie, and only the header is copied into
  // out. Without it, everything is appended to out.
  for (std::string_view a : arrays) {
    if (rest)
      rest->push_back(a);
    else
      out.append(a);
  }
}

void AppendErrorAnswer(std::string& out, int number, const std::string& description) {
  out += '\1';
  // The number's bits are sent as a u32, and AnswerTable casts them back to int.
  PutU32(out, static_cast<uint32_t>(number));
  PutText(out, description);
}

std::shared_ptr<const TableData> ParseAnswer(std::unique_ptr<char[]> bytes, std::size_t size) {
  return std::make_shared<AnswerTable>(std::move(bytes), size);
}

bool LooksLikeJet(std::string_view head) {
  // Besides a zero first byte, one of the two 16-byte signatures must appear at offset 4, so
  // anything shorter than 20 bytes is refused.
  return head.size() >= 20 && head[0] == 0 &&
         (head.substr(4, 16) == std::string_view("Standard Jet DB\0", 16) ||
          head.substr(4, 16) == std::string_view("Standard ACE DB\0", 16));
}

std::string Jet4Text(const unsigned char* p, std::size_t n) {
  // No input byte gives more than two bytes of UTF-8 (a surrogate pair: four for four).
  std::string out(2 * n, '\0');
  char* o = out.data();
  // A leading FF FE means the compressed form. Its bytes start as one-byte characters, and each 0
  // byte switches between one-byte and two-byte units.
  const bool switching = n >= 2 && p[0] == 0xFF && p[1] == 0xFE;
  bool compressed = switching;
  std::size_t i = switching ? 2 : 0;
  uint32_t high = 0;  // a pending high surrogate
  while (i < n) {
    if (switching && p[i] == 0) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      // In compressed mode each byte is its own code point. For example, FF FE 41 42 gives "AB".
      o += PutUtf8(o, p[i++]);
    } else if (i + 1 < n) {
      // Uncompressed units are little-endian 16-bit values.
      const uint32_t unit = p[i] | (p[i + 1] << 8);
      i += 2;
      if (unit >= 0xD800 && unit < 0xDC00) {
        high = unit;
        continue;
      }
      // A low surrogate following a high one joins it. For example, D83D then DE00 gives 0x10000 +
      // (0x3D << 10) + 0x200 = U+1F600. A low surrogate alone becomes U+FFFD.
      if (unit >= 0xDC00 && unit < 0xE000 && high)
        o += PutUtf8(o, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      else
        o += PutUtf8(o, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
      high = 0;
    } else {
      // An odd trailing byte in two-byte mode cannot form a unit, so the text ends before it.
      break;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

void RaiseCannotOpen(const std::string& path, int error) {
  throw RunTimeError(err::kCannotOpenFile,
                     "Could not open the database file '" + path + "': " + std::strerror(error));
}

void RaiseNotAFile(const std::string& path, mode_t mode) {
  // The message names what the path is instead, checked in this order, with a generic phrase for
  // any other type.
  const char* kind = S_ISDIR(mode)                    ? "a folder"
                     : S_ISFIFO(mode)                 ? "a named pipe (FIFO)"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : "not a regular file";
  throw RunTimeError(err::kCannotOpenFile, "Could not open the database file '" + path +
                                               "': it is " + kind + ", not a database file");
}

}  // namespace tallix::jet
