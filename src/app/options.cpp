/*
 * Turns the command line into Options through the one row table, whose rows each carry a converter
 * that Number and Milliseconds build here. ParseOptions runs in three stages: it collects the last
 * text given for each known option, converts those texts in the table's order, then checks how the
 * options combine. Usage lays out the same rows, so a row added to the table appears in both.
 */
#include "app/options.h"

#include <algorithm>
#include <map>

namespace tallix {
namespace option_rows {
namespace {

// True only for a non-empty run of at most `most` decimal digits; a sign or space fails, so "-1"
// and "" are refused.
bool Digits(const std::string& v, std::size_t most) {
  return !v.empty() && v.size() <= most && v.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

OptionRow Number(std::string_view name, std::string_view value, int Options::*field, int low,
                 int high, std::string_view fault, std::string_view help) {
  return {name, value, help, [=](Options& o, const std::string& v) {
            // Nine digits stay within an int; more are out of range anyway.
            const int n = Digits(v, 9) ? std::stoi(v) : low - 1;
            // The width cap counts the digits of `high`: with high 65535, "000021" has six digits
            // and is refused although it means 21, and "70000" gives "--ftp-port needs a port
            // number from 1 to 65535, not 70000".
            if (!Digits(v, std::to_string(high).size()) || n < low || n > high)
              return std::string(name) + " " + std::string(fault) + " from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", not " + v;
            o.*field = n;
            return std::string();
          }};
}

OptionRow Milliseconds(std::string_view name, std::string_view value,
                       std::chrono::milliseconds Options::*field, std::string_view fault,
                       std::string_view help) {
  return {name, value, help, [=](Options& o, const std::string& v) {
            // Empty text is allowed and stores 0; six digits cap the value at 999999 ms, which
            // stoi always reads.
            if (!v.empty() && !Digits(v, 6)) return std::string(name) + " " + std::string(fault);
            o.*field = std::chrono::milliseconds(v.empty() ? 0 : std::stoi(v));
            return std::string();
          }};
}

}  // namespace option_rows

std::string Usage() {
  std::string text = "usage: tallix [OPTION]... [/?]\n";
  constexpr std::size_t kColumn = 22;
  for (const OptionRow& row : OptionTable()) {
    std::string head = "  " + std::string(row.name);
    if (!row.value.empty()) head += " " + std::string(row.value);
    // Pads the head to the help column, always leaving at least one space; a longer head such as "
    // --ftp-password-file FILE" pushes its help further right.
    head.resize(std::max(head.size() + 1, kColumn), ' ');
    std::string help(row.help);
    // Every newline gets kColumn spaces after it, so the help's later lines start under its first.
    for (std::size_t nl = help.find('\n'); nl != std::string::npos; nl = help.find('\n', nl + 1))
      help.insert(nl + 1, kColumn, ' ');
    text += head + help + "\n";
  }
  text +=
      "  /?                  anywhere in the arguments: ask for the database instead of\n"
      "                      reading the control software's log\n";
  return text;
}

std::string ParseOptions(int argc, const char* const* argv, Options& o) {
  // First every option's text (the last one given counts), then the values
  // in the table's order, then how the options go together.
  std::map<std::string_view, std::string> given;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h") a = "--help";
    // Any argument that does not start with '-', the empty one and "/?" included, joins
    // command_line, separated by spaces.
    if (a.empty() || a[0] != '-') {
      o.command_line += (o.command_line.empty() ? "" : " ") + a;
      continue;
    }
    const auto& table = OptionTable();
    const auto row =
        std::find_if(table.begin(), table.end(), [&](const OptionRow& r) { return a == r.name; });
    if (row == table.end()) return "unknown option " + a;
    std::string value;
    if (!row->value.empty()) {
      // The argument after an option is taken as its value even when it starts with '-'.
      if (i + 1 >= argc) return a + " needs a value (" + std::string(row->value) + ")";
      value = argv[++i];
    }
    // A repeated option overwrites its earlier text, so the last one given counts.
    given[row->name] = value;
  }
  // Conversion follows the table's order, not the command line's, and the first fault is returned.
  for (const OptionRow& row : OptionTable())
    if (const auto it = given.find(row.name); it != given.end())
      if (std::string fault = row.convert(o, it->second); !fault.empty()) return fault;

  if (o.once && o.headless) return "--once and --headless exclude each other";
  // An empty --refresh-ms value is accepted without --headless; only a non-empty one needs it.
  if (const auto it = given.find("--refresh-ms");
      it != given.end() && !it->second.empty() && !o.headless)
    return "--refresh-ms takes a number of milliseconds, with --headless";
  if (o.print_appendix && !o.once) return "--print-appendix needs --once";
  return "";
}

}  // namespace tallix
