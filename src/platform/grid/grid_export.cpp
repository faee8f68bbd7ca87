// The grid's HTML export: the template's placeholders filled from the rows,
// the page swapped in whole so that no reader sees half of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

#include "core/run_time_error.h"
#include "core/text.h"
#include "platform/files/regular_file.h"
#include "platform/grid/grid.h"

namespace tallix {
namespace {

using Lookup = std::function<bool(const std::string& name, std::string& value)>;
// Expands a repeating block ({{#rows}}, {{#sections}}) into `out`; false
// when `name` is no such block here.
using Blocks =
    std::function<bool(const std::string& name, std::string_view body, std::string& out)>;

// Where the section `name` opened before `from` closes, nested ones of the
// same name skipped; npos when it is never closed.
std::size_t FindClose(std::string_view t, const std::string& name, std::size_t from,
                      std::size_t& close_end) {
  const std::string open1 = "{{#" + name + "}}", open2 = "{{^" + name + "}}";
  const std::string close = "{{/" + name + "}}";
  int depth = 1;
  for (std::size_t at = from; (at = t.find("{{", at)) != std::string_view::npos;) {
    const std::string_view rest = t.substr(at);
    if (rest.starts_with(close)) {
      if (--depth == 0) {
        close_end = at + close.size();
        return at;
      }
      at += close.size();
    } else if (rest.starts_with(open1) || rest.starts_with(open2)) {
      ++depth;
      at += open1.size();
    } else {
      at += 2;
    }
  }
  return std::string_view::npos;
}

std::string Expand(std::string_view t, const Lookup& lookup, const Blocks* blocks) {
  std::string out;
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t open = t.find("{{", i);
    if (open == std::string_view::npos) break;
    const std::size_t end = t.find("}}", open + 2);
    if (end == std::string_view::npos) break;
    out.append(t.substr(i, open - i));
    const std::string tag(t.substr(open + 2, end - open - 2));
    i = end + 2;
    std::string value;
    if (!tag.empty() && (tag[0] == '#' || tag[0] == '^')) {
      const std::string name = tag.substr(1);
      std::size_t close_end = 0;
      const std::size_t close = FindClose(t, name, i, close_end);
      if (close == std::string_view::npos) {
        out += "{{" + tag + "}}";  // left as written, so the mistake shows
        continue;
      }
      const std::string_view body = t.substr(i, close - i);
      std::string expanded;
      if (tag[0] == '#' && blocks && (*blocks)(name, body, expanded)) {
        out += expanded;
      } else if (lookup(name, value)) {
        if (value.empty() == (tag[0] == '^')) out += Expand(body, lookup, blocks);
      } else {
        out += "{{" + tag + "}}";
        continue;
      }
      i = close_end;
    } else if (lookup(tag, value)) {
      out += HtmlEscape(value);
    } else {
      out += "{{" + tag + "}}";
    }
  }
  out.append(t.substr(i));
  return out;
}

bool IndexedName(const std::string& name, const char* prefix, int count, int& index) {
  const std::size_t n = std::strlen(prefix);
  if (name.size() <= n || name.compare(0, n, prefix) != 0) return false;
  const std::string digits = name.substr(n);
  if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  index = std::stoi(digits);
  return index >= 1 && index <= count;
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
  return buf;
}

std::string ReadTemplate(const std::string& path) {
  std::string text, why;
  if (files::ReadRegularFile(path, text, why)) return text;
  // A FIFO would block the pass for good; anything but a file is named as what it is.
  const bool other = !files::NotRegularKind(path).empty();
  throw RunTimeError(err::kFileNotFound, "File not found: " + path + (other ? ": " + why : ""));
}

[[noreturn]] void RaiseWrite(const std::string& path, const char* what, int code) {
  throw RunTimeError(75, "Path/File access error: cannot " + std::string(what) + " " + path + ": " +
                             std::strerror(code));
}

// Writes the page beside the target and renames it over the target.
void ReplaceFile(const std::string& path, const std::string& text) {
  // Renaming over a FIFO or a socket would quietly replace it; only a file is a page.
  if (const std::string kind = files::NotRegularKind(path); !kind.empty()) {
    throw RunTimeError(75, "Path/File access error: cannot replace " + path + ": " + kind +
                               ", not a regular file");
  }
  const std::filesystem::path target(path);
  const std::filesystem::path dir =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) RaiseWrite(path, "create a file beside", errno);
  auto fail = [&](const char* what) {
    const int code = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    RaiseWrite(path, what, code);
  };
  // The page is public: readable by the web server, not only by us.
  if (::fchmod(fd, 0644) != 0) fail("set the permissions of");
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    done += static_cast<std::size_t>(n);
  }
  // No fsync: the page is rewritten on every pass, and the rename alone keeps
  // a reader from ever seeing half of it.
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    RaiseWrite(path, "write", code);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    RaiseWrite(path, "replace", code);
  }
}

}  // namespace

void Grid::ExportToHtml(HtmlExport how, const std::string& out_path,
                        const std::string& template_path, const PageValues& values) const {
  const std::string page_template = ReadTemplate(template_path);
  if (!how.replace && std::filesystem::exists(out_path)) {
    throw RunTimeError(58, "File already exists: " + out_path);
  }

  // The sections the page holds: the grid's own rows when it is told of none.
  std::vector<PageSection> sections = values.sections;
  if (sections.empty()) sections.push_back({"", "", values.caption, values.two_fields, this});
  int total_rows = 0;
  for (const PageSection& section : sections) total_rows += section.grid->Rows();

  const std::string generated = LocalTimeText();
  const Lookup page = [&](const std::string& name, std::string& value) {
    int k = 0;
    if (name == "caption")
      value = values.caption;
    else if (name == "twofields")
      value = sections.front().two_fields ? "yes" : "";
    else if (name == "sectioned")
      value = sections.size() > 1 ? "yes" : "";
    else if (name == "generated")
      value = generated;
    else if (name == "held")
      value = values.held;
    else if (name == "rowcount")
      value = std::to_string(total_rows);
    else if (IndexedName(name, "head", ColumnCount(), k))
      value = how.headings ? Column(k - 1).Caption : "";
    else
      return false;
    return true;
  };
  const auto section_lookup = [&page](const PageSection& of) -> Lookup {
    return [&page, &section = of](const std::string& name, std::string& value) {
      if (name == "section")
        value = section.letter;
      else if (name == "sectiontitle")
        value = section.title;
      else if (name == "sectioncaption")
        value = section.caption;
      else if (name == "round")
        value = section.round;
      else if (name == "twofields")
        value = section.two_fields ? "yes" : "";
      else if (name == "rowcount")
        value = std::to_string(section.grid->Rows());
      else
        return page(name, value);
      return true;
    };
  };
  const auto rows_of = [&](const PageSection& section, const Lookup& outer, std::string_view body) {
    const Grid& grid = *section.grid;
    std::string out;
    for (int r = 0; r < grid.Rows(); ++r) {
      const Lookup row = [&](const std::string& name, std::string& value) {
        int k = 0;
        if (IndexedName(name, "cell", grid.ColumnCount(), k))
          value = how.formatted ? grid.DisplayText(r, k - 1) : grid.Cell(r, k - 1);
        else if (name == "row")
          value = std::to_string(r + 1);
        else if (name == "parity")
          value = r % 2 == 0 ? "odd" : "even";
        else
          return outer(name, value);
        return true;
      };
      out += Expand(body, row, nullptr);
    }
    return out;
  };
  // Inside a sections block: its rows blocks run over that section's rows.
  // Outside one, a rows block runs over every section's rows in turn.
  const Blocks blocks = [&](const std::string& name, std::string_view body, std::string& out) {
    if (name == "rows") {
      for (const PageSection& section : sections)
        out += rows_of(section, section_lookup(section), body);
      return true;
    }
    if (name != "sections") return false;
    for (const PageSection& section : sections) {
      const Lookup lookup = section_lookup(section);
      const Blocks inner = [&](const std::string& n, std::string_view b, std::string& o) {
        if (n != "rows") return false;
        o += rows_of(section, lookup, b);
        return true;
      };
      out += Expand(body, lookup, &inner);
    }
    return true;
  };
  ReplaceFile(out_path, Expand(page_template, page, &blocks));
}

}  // namespace tallix
