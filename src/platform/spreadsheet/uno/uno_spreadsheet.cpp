/*
 * Drives a LibreOffice process directly over UNO. Start spawns soffice with a profile under work_
 * and a pipe named after this process's id, connects to it and takes its Desktop. Open loads the
 * workbook as an untitled template copy. Worksheet sets the sheet that every cell, row and print
 * call then works on, so it must come before them. PrintOut exports that sheet as a PDF and spools
 * it with CUPS, writing progress lines to stdout. Quit closes the document, asks the office to
 * end, and kills it if it has not exited in time.
 */
#include "platform/spreadsheet/uno/uno_spreadsheet.h"

#include <cups/cups.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/CloseVetoException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <thread>
#include <vector>

#include "core/run_time_error.h"
#include "platform/spreadsheet/office_spreadsheet.h"

extern char** environ;

namespace tallix::spreadsheet {
namespace {

using namespace css;
using uno::Reference;
using uno::UNO_QUERY_THROW;

// How long Start keeps retrying the connection, and how long Quit waits for the office to exit
// before killing it.
constexpr auto kConnectDeadline = std::chrono::seconds(45);
constexpr auto kOfficeEndDeadline = std::chrono::seconds(10);

rtl::OUString U(const std::string& text) {
  return rtl::OStringToOUString(rtl::OString(text.c_str(), static_cast<sal_Int32>(text.size())),
                                RTL_TEXTENCODING_UTF8);
}

beans::PropertyValue Property(const char* name, const uno::Any& value) {
  beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

uno::Sequence<beans::PropertyValue> Properties(std::initializer_list<beans::PropertyValue> list) {
  return uno::Sequence<beans::PropertyValue>(list.begin(), static_cast<sal_Int32>(list.size()));
}

[[noreturn]] void Fail(const std::string& what) {
  throw RunTimeError(kAutomationError, "Automation error: " + what);
}

// The default printer's queue, as CUPS has it now.
struct Queue {
  std::string name;
  bool paused = false;
};

std::optional<Queue> DefaultQueue() {
  // A null name asks CUPS for the default destination; when there is none the result is
  // std::nullopt.
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!dest) return std::nullopt;
  // IPP printer-state 5 is "stopped": jobs are taken but wait until the queue is resumed.
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  Queue queue{dest->name, state && std::strcmp(state, "5") == 0};
  cupsFreeDests(1, dest);
  return queue;
}

// A cell holds doubles only. The single's shortest decimal form is what it
// stands for: 63.34, not 63.339996337890625.
double AsDouble(float v) {
  char text[32];
  // One byte is kept free for the terminating NUL, which to_chars does not write.
  const auto end = std::to_chars(text, text + sizeof text - 1, v).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

bool Exited(pid_t pid) {
  int status = 0;
  // WNOHANG makes this a check, not a wait; a child it reaps reports true once, and later calls
  // get no pid back.
  return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

UnoSpreadsheet::~UnoSpreadsheet() {
  try {
    // Quit ends any office still running; its exceptions are swallowed, since a destructor must
    // not throw.
    Quit();
  } catch (...) {
  }
}

void UnoSpreadsheet::Start() {
  // A profile of its own under work_ keeps this office apart from any other office instance's
  // profile.
  const std::string profile = work_ + "/profile";
  const std::string pipe = OfficePipeName(getpid());
  std::vector<std::string> args = {
      "soffice",
      "--headless",
      "--invisible",
      "--nologo",
      "--norestore",
      "--nodefault",
      "--nolockcheck",
      "--nocrashreport",
      "-env:UserInstallation=file://" + profile,
      "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawnp finds soffice on PATH and returns an error number instead of setting errno;
  // office_ holds the child's pid only on success.
  if (const int e = posix_spawnp(&office_, "soffice", nullptr, nullptr, argv.data(), environ)) {
    office_ = -1;
    throw RunTimeError(kCannotCreateObject,
                       "ActiveX component can't create object: LibreOffice (soffice) cannot be "
                       "started: " +
                           std::string(std::strerror(e)));
  }

  // The client reads the office's own type and service settings; without
  // them it fails right after connecting.
  rtl::Bootstrap::set("URE_BOOTSTRAP",
                      "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc");
  const Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
  const Reference<bridge::XUnoUrlResolver> resolver(
      local->getServiceManager()->createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver",
                                                            local),
      UNO_QUERY_THROW);
  // The office takes a while to open its pipe. A NoConnectException is retried every 50 ms until
  // the office exits or 45 s pass; other exceptions pass on.
  const auto deadline = std::chrono::steady_clock::now() + kConnectDeadline;
  for (;;) {
    try {
      context_.set(
          resolver->resolve(U("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext")),
          UNO_QUERY_THROW);
      break;
    } catch (const connection::NoConnectException&) {
      // An office that has already ended will never answer, so the wait stops at once; office_ is
      // reset so that Quit does not wait on it.
      if (Exited(office_)) {
        office_ = -1;
        throw RunTimeError(
            kCannotCreateObject,
            "ActiveX component can't create object: LibreOffice ended while starting");
      }
      // The office is left running here; Quit or the destructor ends it.
      if (std::chrono::steady_clock::now() > deadline) {
        throw RunTimeError(kCannotCreateObject,
                           "ActiveX component can't create object: LibreOffice did not answer");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  desktop_.set(context_->getServiceManager()->createInstanceWithContext(
                   "com.sun.star.frame.Desktop", context_),
               UNO_QUERY_THROW);
}

void UnoSpreadsheet::Open(const std::string& path) {
  if (!desktop_.is()) Fail("no application instance");
  std::error_code ec;
  // A path that is not a regular file, or that cannot be turned into a file URL, gives error 53.
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw RunTimeError(err::kFileNotFound, "File not found: " + path);
  }
  rtl::OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(U(path), url) != osl::FileBase::E_None) {
    throw RunTimeError(err::kFileNotFound, "File not found: " + path);
  }
  // Opened as a template: an untitled copy, so nothing can ever be saved over the file.
  const uno::Sequence<beans::PropertyValue> options =
      Properties({Property("Hidden", uno::Any(true)), Property("AsTemplate", uno::Any(true)),
                  Property("ReadOnly", uno::Any(true))});
  const Reference<frame::XComponentLoader> loader(desktop_, UNO_QUERY_THROW);
  document_ = loader->loadComponentFromURL(url, "_blank", 0, options);
  // Something that loads but is not a spreadsheet is not kept as the document.
  if (!Reference<sheet::XSpreadsheetDocument>(document_, uno::UNO_QUERY).is()) {
    document_.clear();
    Fail("cannot open " + path + " as a workbook");
  }
}

void UnoSpreadsheet::Worksheet(int index) {
  const Reference<sheet::XSpreadsheetDocument> workbook(document_, uno::UNO_QUERY);
  if (!workbook.is()) Fail("no workbook is open");
  const Reference<container::XIndexAccess> sheets(workbook->getSheets(), UNO_QUERY_THROW);
  // Index 1 takes the first sheet, at position 0; 0, or more than the count, raises the subscript
  // error.
  if (index < 1 || index > sheets->getCount()) RaiseSubscript();
  sheet_.set(sheets->getByIndex(index - 1), UNO_QUERY_THROW);
  // Kept for InsertRow's cell addresses and for the PDF file name.
  sheet_index_ = index;
}

Reference<sheet::XSpreadsheet> UnoSpreadsheet::Current() {
  if (!sheet_.is()) Fail("no worksheet taken");
  return sheet_;
}

void UnoSpreadsheet::SetValue(int row, int column, const CellValue& value) {
  // Rows and columns from 1 become the office's positions from 0: row 1, column 1 is cell (0, 0).
  const Reference<table::XCell> cell = Current()->getCellByPosition(column - 1, row - 1);
  if (const auto* i = std::get_if<int32_t>(&value)) {
    // The integer is stored as a double, the only number a cell holds.
    cell->setValue(*i);
  } else if (const auto* f = std::get_if<float>(&value)) {
    cell->setValue(AsDouble(*f));
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    Reference<text::XText>(cell, UNO_QUERY_THROW)
        ->setString(U(*s));  // text as text, never a formula
  } else {
    // An empty formula leaves the cell empty.
    cell->setFormula("");
  }
}

void UnoSpreadsheet::SetNumberFormat(int row, int column, const std::string& format) {
  const Reference<table::XCell> cell = Current()->getCellByPosition(column - 1, row - 1);
  const Reference<util::XNumberFormatsSupplier> supplier(document_, UNO_QUERY_THROW);
  const Reference<util::XNumberFormats> formats = supplier->getNumberFormats();
  // Format codes are read in the en-US locale, whatever the system's locale is.
  const lang::Locale english("en", "US", "");
  sal_Int32 key = formats->queryKey(U(format), english, false);
  // A code not yet in the document (key -1) is added, so later cells with the same code find its
  // key.
  if (key == -1) key = formats->addNew(U(format), english);
  Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)
      ->setPropertyValue("NumberFormat", uno::Any(key));
}

void UnoSpreadsheet::InsertRow(int row) {
  const Reference<sheet::XSpreadsheet> sheet = Current();
  const Reference<table::XColumnRowRange> lines(sheet, UNO_QUERY_THROW);
  // With row 3, the new empty row sits at index 2 and the old row 3 moves to index 3.
  lines->getRows()->insertByIndex(row - 1, 1);
  // The office gives a new row the look of the row above, so a list built
  // below its heading would print bold and boxed like the heading. It takes
  // the look of the row it pushed down instead, without its contents.
  const sal_Int32 last = lines->getColumns()->getCount() - 1;
  // The sheet part of a cell address is a 16-bit index counted from 0.
  const auto index = static_cast<sal_Int16>(sheet_index_ - 1);
  // The pushed-down row (index row, columns 0 to last) is copied, contents and look, onto the new
  // row at index row - 1; for row 3, index 3 is copied onto index 2.
  Reference<sheet::XCellRangeMovement>(sheet, UNO_QUERY_THROW)
      ->copyRange(table::CellAddress(index, 0, row - 1),
                  table::CellRangeAddress(index, 0, row, last, row));
  // Only contents are cleared: the flags leave out formatting, so the copied look stays.
  Reference<sheet::XSheetOperation>(sheet->getCellRangeByPosition(0, row - 1, last, row - 1),
                                    UNO_QUERY_THROW)
      ->clearContents(sheet::CellFlags::VALUE | sheet::CellFlags::DATETIME |
                      sheet::CellFlags::STRING | sheet::CellFlags::ANNOTATION |
                      sheet::CellFlags::FORMULA | sheet::CellFlags::OBJECTS);
}

void UnoSpreadsheet::DeleteRow(int row) {
  // Row 5 removes position 4; nothing is copied or cleared here.
  Reference<table::XColumnRowRange>(Current(), UNO_QUERY_THROW)
      ->getRows()
      ->removeByIndex(row - 1, 1);
}

// The sheet is laid out by the office as a PDF and handed to CUPS here: so
// the job carries the paper the sheet's page style asks for (a landscape
// sheet on landscape paper, not turned onto upright paper), a name, and a
// job number whose queue can be asked about.
void UnoSpreadsheet::PrintOut(const std::string& title) {
  const Reference<sheet::XSpreadsheet> sheet = Current();
  // The queue is looked up first, so no PDF is made when there is no default printer.
  const std::optional<Queue> queue = DefaultQueue();
  if (!queue) {
    Fail("the worksheet was not printed: the print job could not be spooled (no default printer: " +
         std::string(cupsLastErrorString()) + ")");
  }

  // The paper of the sheet's page style, in 1/100 mm.
  const Reference<style::XStyleFamiliesSupplier> families(document_, UNO_QUERY_THROW);
  const Reference<container::XNameAccess> page_styles(
      families->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
  rtl::OUString style_name;
  Reference<beans::XPropertySet>(sheet, UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>=
      style_name;
  const Reference<beans::XPropertySet> page(page_styles->getByName(style_name), UNO_QUERY_THROW);
  sal_Int32 width = 0, height = 0;
  page->getPropertyValue("Width") >>= width;
  page->getPropertyValue("Height") >>= height;

  // There is one file per sheet index: sheet 2 goes to sheet2.pdf in work_, and a second print of
  // it writes over the first.
  const std::string pdf = work_ + "/sheet" + std::to_string(sheet_index_) + ".pdf";
  rtl::OUString url;
  osl::FileBase::getFileURLFromSystemPath(U(pdf), url);
  // Selection limits the export to this one sheet.
  const uno::Sequence<beans::PropertyValue> filter =
      Properties({Property("Selection", uno::Any(sheet))});
  Reference<frame::XStorable>(document_, UNO_QUERY_THROW)
      ->storeToURL(url, Properties({Property("FilterName", uno::Any(U("calc_pdf_Export"))),
                                    Property("FilterData", uno::Any(filter))}));

  cups_option_t* options = nullptr;
  int count = cupsAddOption("copies", "1", 0, &options);
  // An upright page sends no media option, so the queue's own paper is used.
  if (width > height) {
    // A landscape page asks for paper of its own size, wider than high.
    const std::string size =
        std::to_string((width + 50) / 100) + "x" + std::to_string((height + 50) / 100) + "mm";
    count = cupsAddOption("media", ("custom_" + size + "_" + size).c_str(), count, &options);
  }
  // A job with an empty title is named "Appendix".
  const int job = cupsPrintFile(queue->name.c_str(), pdf.c_str(),
                                title.empty() ? "Appendix" : title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (job == 0) {
    Fail("the worksheet was not printed: the print job could not be spooled (" +
         std::string(cupsLastErrorString()) + ")");
  }
  std::cout << "printed worksheet " << sheet_index_ << std::endl;  // progress, for whoever watches
  // The queue is asked again after spooling; a paused one makes a "queued: " line, the prefix that
  // OfficeSpreadsheet's QueuedNote looks for.
  if (const std::optional<Queue> now = DefaultQueue(); now && now->paused) {
    std::cout << "queued: the appendix waits on the printer " << now->name
              << ", whose queue is paused; it prints once the queue is resumed (cupsenable "
              << now->name << ")" << std::endl;
  }
}

void UnoSpreadsheet::MarkSaved() {
  Reference<util::XModifiable>(document_, UNO_QUERY_THROW)->setModified(false);
}

void UnoSpreadsheet::Close() {
  // The sheet is dropped first, so a later cell call fails instead of reaching a closed document.
  sheet_.clear();
  if (!document_.is()) return;
  const Reference<lang::XComponent> document = document_;
  // The member is cleared before closing, so a second Close, or one after a failed close, does
  // nothing.
  document_.clear();
  const Reference<util::XCloseable> closeable(document, uno::UNO_QUERY);
  try {
    if (closeable.is()) {
      // Passing true hands ownership to whoever vetoes the close; a veto, or a document that
      // cannot be closed, ends in dispose instead.
      closeable->close(true);
      return;
    }
  } catch (const util::CloseVetoException&) {
  }
  document->dispose();
}

void UnoSpreadsheet::Quit() {
  sheet_.clear();
  try {
    Close();
    if (desktop_.is()) desktop_->terminate();
  } catch (const uno::Exception&) {
    // An office that is already gone cannot be told; it is ended below all the same.
  }
  desktop_.clear();
  context_.clear();
  // Without a spawned office (never started, or already found ended) there is nothing to wait for.
  if (office_ <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kOfficeEndDeadline;
  bool gone = false;
  // The office is polled every 20 ms for up to 10 s after terminate.
  while (!(gone = Exited(office_)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!gone) {
    kill(office_, SIGKILL);
    // Reaps the killed office, so no zombie is left.
    waitpid(office_, nullptr, 0);
  }
  office_ = -1;
  // The pipe socket named after this process's id is removed, whether the office ended by itself
  // or was killed.
  unlink(OfficePipePath(getpid()).c_str());
}

}  // namespace tallix::spreadsheet
