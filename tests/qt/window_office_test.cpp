// End on the real window prints the appendix through a real LibreOffice to
// a PDF printer, and the display refreshes on afterwards.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/qt/grid_view.h"
#include "platform/spreadsheet/office_spreadsheet.h"
#include "support/pdf_printer.h"
#include "window_fixture.h"

namespace tallix::qt {
namespace {

using tallix::testing::PdfPrinter;
using testing_app::ProcessUntil;
namespace fs = std::filesystem;

class WindowOfficeTest : public testing_window::SessionWindowTest {
 protected:
  // The printer starts once for the whole suite; its failure text is kept rather than asserted
  // here, so each test decides whether to skip or fail on it.
  static void SetUpTestSuite() { printer_failure_ = printer_.Start(); }
  static void TearDownTestSuite() { printer_.Stop(); }

  static inline PdfPrinter printer_;
  static inline std::string printer_failure_;
};

TEST_F(WindowOfficeTest, EndPrintsBothSheetsAndTheDisplayRefreshesOn) {
  // Without root the test is skipped, with the printer's failure text as the reason; as root an
  // empty failure text is required instead.
  if (getuid() != 0) GTEST_SKIP() << printer_failure_;
  ASSERT_EQ(printer_failure_, "");
  spreadsheet::OfficeSpreadsheet office(TALLIX_BINARY_DIR "/src/app/tallix_office");
  // The window's appendix goes through this local office spreadsheet, so the pointer is valid only
  // until the test returns.
  appendix = &office;
  // The appendix template is placed under Bridge on the temporary drive C before the window
  // starts.
  fs::create_directories(drive_c / "Bridge");
  fs::copy_file(TALLIX_BINARY_DIR "/share/GridAppendix.xls",
                drive_c / "Bridge" / "GridAppendix.xls");
  const std::unique_ptr<TallixWindow> window = StartWindow();
  ASSERT_TRUE(window && window->StartedUp());

  // Files present before the key are listed first, so only the PDFs made by this End press are
  // counted; two are expected, one per sheet.
  const auto before = PdfPrinter::Files();
  QTest::keyClick(&window->Grid(), Qt::Key_End);
  const auto pdfs = PdfPrinter::NewFiles(before);
  ASSERT_EQ(pdfs.size(), 2u);
  // Only standard output, the pair's second member, is kept from pdftotext's layout-mode text of
  // the first PDF.
  const std::string ranking =
      tallix::testing::RunCommand("pdftotext -layout '" + pdfs[0].string() + "' -").second;
  // The PDFs go before the expectations below, so a failing check leaves none to disturb a later
  // run's count of new files.
  for (const auto& pdf : pdfs) fs::remove(pdf);
  const std::string leader = window->Grid().item(0, 2)->text().toStdString();
  EXPECT_NE(ranking.find(leader), std::string::npos) << leader << "\n" << ranking;

  // The next tick comes and its pass runs, as before the key.
  EXPECT_TRUE(window->Window().Timer1.Enabled());
  const std::size_t passes = transfer.puts.size();
  // With a 1 ms interval the next tick comes at once; a grown count of uploads shows its pass ran
  // after printing.
  window->Window().Timer1.SetInterval(1);
  EXPECT_TRUE(ProcessUntil([&] { return transfer.puts.size() > passes; }));
  EXPECT_EQ(window->Grid().rowCount(), 7);
}

}  // namespace
}  // namespace tallix::qt
