// Writes the reader's answers that seed fuzz_answer: every cell kind, Nulls,
// texts in each encoding, an empty table and an error answer; and a request.
#include <fstream>
#include <iostream>
#include <string>

#include "platform/jet/reader_protocol.h"

namespace {

// The file is opened in binary mode, so NULs and bytes above 0x7F are written exactly. A path that
// cannot be opened gives no error.
void Save(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// The program takes exactly one argument, the folder for the seeds, and exits with 2 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds FOLDER\n";
    return 2;
  }
  using tallix::jet::CellKind;
  const std::string folder = argv[1];
  // One builder writes both table answers, and Begin starts each one.
  tallix::jet::AnswerBuilder b;
  b.Begin("ReceivedData");
  const auto board = b.AddColumn("Board", CellKind::kWhole);
  const auto erased = b.AddColumn("Erased", CellKind::kFlag);
  const auto contract = b.AddColumn("Contract", CellKind::kText);
  const auto remarks = b.AddColumn("Remarks", CellKind::kJet4Text);
  const auto name = b.AddColumn("Name", CellKind::kCp1252Text);
  const auto when = b.AddColumn("TimeLog", CellKind::kDate);
  const auto score = b.AddColumn("Score", CellKind::kFloating);
  // No row sets a value in this column.
  b.AddColumn("LeadCard", CellKind::kNull);
  // The three rows vary one thing each: the second row has a Null remark, and only the third is
  // erased.
  for (int row = 0; row < 3; ++row) {
    b.StartRow();
    b.Whole(board, row + 1);
    b.Bits(erased, row == 2);
    b.Text(contract, "4 Hx", 4);
    if (row == 1) {
      b.Null(remarks);
    } else {
      // The literal is split so that each \x00 ends before the next digit; otherwise the hex
      // escape would swallow it. The length of 6 counts the embedded NULs, where strlen would
      // stop.
      b.Text(remarks,
             "6\x00"
             "0\x00%\x00",
             6);
    }
    // The name's last byte is above 0x7F, which exercises the single-byte text path.
    b.Text(name, "Ren\xE9", 4);
    b.Number(when, 46367.8125);
    b.Number(score, -420.5);
  }
  std::string answer;
  b.AppendTo(answer);
  Save(folder + "/rows", answer);

  b.Begin("Section");
  b.AddColumn("Tables", CellKind::kWhole);
  // AppendTo adds to what the string already holds, so it is cleared before each answer is written
  // to its own file.
  answer.clear();
  b.AppendTo(answer);
  Save(folder + "/empty", answer);

  answer.clear();
  tallix::jet::AppendErrorAnswer(answer, 3343, "not a database");
  Save(folder + "/error", answer);

  Save(folder + "/request", tallix::jet::EncodeRequest({"/c/Bridgemate/Live.bws",
                                                        "PlayerNumbers",
                                                        false,
                                                        {"Direction", "Table", "Name", "TimeLog"},
                                                        true}));
  return 0;
}
