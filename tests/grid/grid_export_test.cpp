/*
 * These tests export a Grid to an HTML page through a template whose {{...}} tags are replaced by
 * the caption, headings, sections and row cells. Each test works in its own temporary folder,
 * using binary Write and Read helpers so that bytes compare exactly. Together they cover escaping
 * and number formatting, the two-fields and room-of-sections blocks, whole-file replacement with
 * public permissions, and the error numbers raised when a template is missing or a page cannot be
 * written, which leave any old page untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/run_time_error.h"
#include "platform/grid/grid.h"
#include "ranking/ranking_columns.h"
#include "support/temp_folder.h"

namespace tallix {
namespace {

namespace fs = std::filesystem;

// Formatting, headings and replacement are all on, so a test that drops one flag shows just that
// flag's effect.
constexpr Grid::HtmlExport kAll{.formatted = true, .headings = true, .replace = true};

class GridExport : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // temp_ is declared before dir_, so it is built first and dir_ can take its path.
  tallix::testing::TempFolder temp_{"grid_export"};
  const fs::path dir_ = temp_.Path();
};

// Row numbers and odd/even parity count from 1, and cellN is the Nth column. cell6 holds the EW
// position, so the first row shows the R: branch and the short second row takes the inverted
// "none" branch. head5, the filler column, has an empty caption. An unknown tag, and a cell
// section outside the rows block, are copied as literal text.
TEST_F(GridExport, FillsPlaceholdersEscapingEveryValue) {
  Write(Path("t.htm"),
        "<h1>{{caption}}</h1>[{{head1}}|{{head5}}|{{head9}}] n={{rowcount}}\n"
        "{{#rows}}<tr class={{parity}}>{{row}}:{{cell1}}/{{cell3}}/{{cell4}}"
        "{{#cell6}} R:{{cell6}}/{{cell8}}/{{cell9}}{{/cell6}}{{^cell6}} none{{/cell6}}</tr>\n"
        "{{/rows}}{{nosuch}} {{#cell1}}outside a row{{/cell1}}");
  Grid g{RankingGridColumns()};
  // The second row is short, so its cells 5 to 9 are empty. In the first row, cell9 "0" formats to
  // ".00".
  g.AddItem("1\t4\t<script>alert(1)</script>\t63.89\t\t1\t2\tA & B \"Jr\"\t0");
  g.AddItem("2\t1\tO'Neil\t50");
  g.ExportToHtml(kAll, Path("page.htm"), Path("t.htm"), "Rankings:  Club <b>; Round 3");
  EXPECT_EQ(Read(Path("page.htm")),
            "<h1>Rankings:  Club &lt;b&gt;; Round 3</h1>[Posn||%] n=2\n"
            "<tr class=odd>1:1/&lt;script&gt;alert(1)&lt;/script&gt;/63.89 "
            "R:1/A &amp; B &quot;Jr&quot;/.00</tr>\n"
            "<tr class=even>2:2/O&#39;Neil/50.00 none</tr>\n"
            "{{nosuch}} {{#cell1}}outside a row{{/cell1}}");

  // Which lists the halves hold: two rankings, or one running on.
  Write(Path("f.htm"), "{{#twofields}}NS|EW{{/twofields}}{{^twofields}}one{{/twofields}}");
  // Here the page values are a caption plus the two-fields flag, which picks between the two
  // branches of f.htm.
  g.ExportToHtml(kAll, Path("page.htm"), Path("f.htm"), {"c", true});
  EXPECT_EQ(Read(Path("page.htm")), "NS|EW");
  g.ExportToHtml(kAll, Path("page.htm"), Path("f.htm"), {"c", false});
  EXPECT_EQ(Read(Path("page.htm")), "one");

  // Without the format and heading flags the stored texts go out as they are.
  g.ExportToHtml({.replace = true}, Path("page.htm"), Path("t.htm"), "c");
  EXPECT_NE(Read(Path("page.htm")).find("[||] n=2"), std::string::npos);
  EXPECT_NE(Read(Path("page.htm")).find("2:2/O&#39;Neil/50 none"), std::string::npos);
}

// A room of sections: a sections block repeats per section with that
// section's values and rows; a template without one repeats each rows block
// per section; with no sections told, the block holds the grid's own rows once.
TEST_F(GridExport, SectionsRepeatTheirBlockOrTheRowsBlock) {
  // The screen grid starts with no rows. When sections are given, rowcount is theirs added up: 2 +
  // 1 = 3.
  Grid a{RankingGridColumns()}, b{RankingGridColumns()}, screen{RankingGridColumns()};
  a.AddItem("1\t1\tAnn\t60");
  a.AddItem("2\t2\tBea\t40");
  b.AddItem("1\t3\tCy\t55.5");
  std::vector<Grid::PageSection> room = {
      {"A", "Club", "Rankings:  Club; Section A; Round 2", true, &a, "2"},
      {"B", "Club", "Rankings:  Club; Section B; Round 1", false, &b, "1"}};
  const Grid::PageValues values("Rankings:  Club", true, room);

  Write(Path("marked.htm"),
        "{{caption}} n={{rowcount}} {{#sectioned}}room{{/sectioned}}\n"
        "{{#sections}}{{#section}}<h2>{{section}} {{sectiontitle}} r{{round}} n={{rowcount}} "
        "{{#twofields}}two{{/twofields}}{{^twofields}}one{{/twofields}}</h2>{{/section}}\n"
        "{{#rows}}{{row}}:{{cell3}}={{cell4}} ({{sectioncaption}})\n{{/rows}}{{/sections}}end");
  screen.ExportToHtml(kAll, Path("page.htm"), Path("marked.htm"), values);
  EXPECT_EQ(Read(Path("page.htm")),
            "Rankings:  Club n=3 room\n"
            "<h2>A Club r2 n=2 two</h2>\n"
            "1:Ann=60.00 (Rankings:  Club; Section A; Round 2)\n"
            "2:Bea=40.00 (Rankings:  Club; Section A; Round 2)\n"
            "<h2>B Club r1 n=1 one</h2>\n"
            "1:Cy=55.50 (Rankings:  Club; Section B; Round 1)\n"
            "end");

  // With no sections block, the rows block repeats once per section, and {{section}} gives each
  // row its section's letter.
  Write(Path("plain.htm"), "<ul>\n{{#rows}}<li>{{section}}{{row}} {{cell3}}</li>\n{{/rows}}</ul>");
  screen.ExportToHtml(kAll, Path("page.htm"), Path("plain.htm"), values);
  EXPECT_EQ(Read(Path("page.htm")),
            "<ul>\n<li>A1 Ann</li>\n<li>A2 Bea</li>\n<li>B1 Cy</li>\n</ul>");

  // One section: the block once, its letter and the room's mark empty.
  screen.AddItem("1\t9\tDee\t50");
  screen.ExportToHtml(kAll, Path("page.htm"), Path("marked.htm"), "Rankings:  Club; Round 4");
  EXPECT_EQ(Read(Path("page.htm")),
            "Rankings:  Club; Round 4 n=1 \n\n1:Dee=50.00 (Rankings:  Club; Round 4)\nend");
}

TEST_F(GridExport, ReplacesThePageWholeAndLeavesNoTemporaryFile) {
  Write(Path("t.htm"), "{{#rows}}{{cell3}};{{/rows}}");
  // The old page is longer than the new one, so leftover bytes from an in-place overwrite would
  // show up in the comparison.
  Write(Path("page.htm"), "the previous page, much longer than the new one");
  Grid g{RankingGridColumns()};
  g.AddItem("1\t1\tNew");
  g.ExportToHtml(kAll, Path("page.htm"), Path("t.htm"), "");
  EXPECT_EQ(Read(Path("page.htm")), "New;");
  int files = 0;
  // (void)e only silences the unused-variable warning; the loop counts entries.
  for (const auto& e : fs::directory_iterator(dir_)) ++files, (void)e;
  EXPECT_EQ(files, 2);  // the template and the page
  struct stat st {};
  ASSERT_EQ(::stat(Path("page.htm").c_str(), &st), 0);
  // The mask keeps only the permission bits of st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // the page is public
}

TEST_F(GridExport, FailuresRaiseRunTimeErrorsAndKeepTheOldPage) {
  Grid g{RankingGridColumns()};
  g.AddItem("1\t1\tA");
  Write(Path("page.htm"), "old");
  try {
    g.ExportToHtml(kAll, Path("page.htm"), Path("missing.htm"), "");
    FAIL() << "no error for a missing template";
  } catch (const RunTimeError& e) {
    // The error number and a description naming the template are both checked. The old page must
    // survive the failure.
    EXPECT_EQ(e.Number, 53);
    EXPECT_NE(e.Description.find("missing.htm"), std::string::npos);
  }
  EXPECT_EQ(Read(Path("page.htm")), "old");

  Write(Path("t.htm"), "x");
  const std::string unreachable = Path("no/such/folder/page.htm");
  try {
    g.ExportToHtml(kAll, unreachable, Path("t.htm"), "");
    FAIL() << "no error for an unwritable page";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number, 75);
    EXPECT_NE(e.Description.find(unreachable), std::string::npos);
  }

  // Without the replace flag an existing page stays.
  EXPECT_THROW(
      g.ExportToHtml({.formatted = true, .headings = true}, Path("page.htm"), Path("t.htm"), ""),
      RunTimeError);
  EXPECT_EQ(Read(Path("page.htm")), "old");
}

}  // namespace
}  // namespace tallix
