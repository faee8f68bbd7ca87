// The options table: values come out typed, the last one given counts, and
// each fault is told as the program tells it.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallix {
namespace {

// Puts a program name in front as argv[0]. The vector is a copy, so the caller's list is
// untouched. An empty return means the options parsed.
std::string Parse(std::vector<const char*> args, Options& o) {
  args.insert(args.begin(), "tallix");
  return ParseOptions(static_cast<int>(args.size()), args.data(), o);
}

TEST(Options, DefaultsAndTypedValues) {
  Options o;
  ASSERT_EQ(Parse({}, o), "");
  EXPECT_EQ(o.ftp_port, 21);
  EXPECT_EQ(o.ftp_tls, FtpTls::Try);
  EXPECT_EQ(o.appendix_layout, AppendixLayout::kStandard);
  EXPECT_EQ(o.ftp_account, "tallix");
  EXPECT_EQ(o.refresh_ms, std::chrono::milliseconds(0));

  // Two rules are shown here. The second --ftp-port wins. Words that are not options ("x", "/?")
  // are gathered in order into command_line, joined by a space.
  ASSERT_EQ(Parse({"--headless", "x", "--ftp-port", "99", "--ftp-port", "2121", "--ftp-tls",
                   "require", "/?", "--refresh-ms", "30", "--drive-c", "/srv/c"},
                  o),
            "");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.ftp_port, 2121);
  EXPECT_EQ(o.ftp_tls, FtpTls::Require);
  EXPECT_EQ(o.refresh_ms, std::chrono::milliseconds(30));
  EXPECT_EQ(o.drive_c, "/srv/c");
  EXPECT_EQ(o.command_line, "x /?");

  Options two;
  // --print-appendix passes here only because --once is also given.
  ASSERT_EQ(Parse({"--once", "--print-appendix", "--appendix-layout", "two-field"}, two), "");
  EXPECT_EQ(two.appendix_layout, AppendixLayout::kTwoField);
  EXPECT_EQ(two.section, "");
  EXPECT_EQ(two.section_seconds, 10);

  Options room;
  ASSERT_EQ(Parse({"--section", "b", "--section-seconds", "4"}, room), "");
  EXPECT_EQ(room.section, "b");
  EXPECT_EQ(room.section_seconds, 4);
}

TEST(Options, FaultsAsTheProgramTellsThem) {
  struct Case {
    std::vector<const char*> args;
    std::string fault;
  } cases[] = {
      {{"--onse"}, "unknown option --onse"},
      {{"-"}, "unknown option -"},
      {{"--log"}, "--log needs a value (FILE)"},
      {{"--ftp-port", "65536"}, "--ftp-port needs a port number from 1 to 65535, not 65536"},
      {{"--ftp-port", "1234567890123"},
       "--ftp-port needs a port number from 1 to 65535, not 1234567890123"},
      {{"--ftp-port", ""}, "--ftp-port needs a port number from 1 to 65535, not "},
      {{"--ftp-tls", "TRY"}, "--ftp-tls takes try, require or off, not TRY"},
      {{"--appendix-layout", "one"}, "--appendix-layout takes standard or two-field, not one"},
      {{"--headless", "--refresh-ms", "1234567"},
       "--refresh-ms takes a number of milliseconds, with --headless"},
      {{"--refresh-ms", "0"}, "--refresh-ms takes a number of milliseconds, with --headless"},
      {{"--print-appendix"}, "--print-appendix needs --once"},
      {{"--section", ""}, "--section takes a section's letter, not "},
      {{"--section", "A1"}, "--section takes a section's letter, not A1"},
      {{"--section-seconds", "1"},
       "--section-seconds needs a number of seconds from 2 to 600, not 1"},
      {{"--headless", "--once"}, "--once and --headless exclude each other"},
  };
  // Each case parses into fresh Options, so no value carries over. The first argument labels a
  // failure.
  for (const Case& c : cases) {
    Options o;
    EXPECT_EQ(Parse(c.args, o), c.fault) << c.args.front();
  }
}

TEST(Options, UsageListsEveryRowOnce) {
  const std::string usage = Usage();
  for (const OptionRow& row : OptionTable()) {
    // Two spaces before the name and one after it keep a name from matching inside a longer one,
    // such as --section inside --section-seconds. Equal find and rfind means the name is listed
    // exactly once.
    const std::string head = "  " + std::string(row.name) + " ";
    EXPECT_EQ(usage.find(head), usage.rfind(head)) << row.name;
    EXPECT_NE(usage.find(head), std::string::npos) << row.name;
  }
}

}  // namespace
}  // namespace tallix
