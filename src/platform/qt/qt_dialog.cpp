/*
 * Turns a filter string of alternating text and pattern fields, separated by '|', into Qt's
 * name-filter form, and runs the file-open and font dialogs. Each dialog is centred on the
 * operator's screen by PlaceDialog, run modally, and the choice is copied into the object's
 * FileName or Font fields.
 */
#include "platform/qt/qt_dialog.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QStringList>

#include "platform/qt/qt_form.h"

namespace tallix::qt {

QString QtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // Fields are taken two at a time, and a trailing odd field is dropped. For example,
  // "Scores|*.sco;*.txt" gives "Scores (*.sco *.txt)", and "Scores (*.sco)|*.sco" stays as it is.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString text = parts[i].trimmed();
    const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
    // Qt reads the patterns from the parentheses at the end of the text.
    out << (text.endsWith("(" + patterns + ")") ? text : text + " (" + patterns + ")");
  }
  // Qt separates whole filters with ";;".
  return out.join(";;");
}

bool QtDialog::ShowOpen() {
  // Cleared first, so a cancelled dialog leaves FileName empty.
  FileName.clear();
  QFileDialog dialog(parent_);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!InitDir.empty()) dialog.setDirectory(QString::fromStdString(paths_.ToHost(InitDir)));
  if (!Filter.empty()) dialog.setNameFilter(QtFileFilter(Filter));
  PlaceDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().front().toStdString();
  return !FileName.empty();
}

bool QtDialog::ShowFont() {
  bool ok = false;
  // Not preset with the grid's font: the dialog opens on the default one.
  QFontDialog dialog(QFont(), parent_);
  PlaceDialog(dialog);
  ok = dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  const QFont chosen = dialog.selectedFont();
  Font.Name = chosen.family().toStdString();
  Font.Size = static_cast<float>(chosen.pointSizeF());
  // Any weight from Bold upward counts as bold, so Black and ExtraBold do too.
  Font.Bold = chosen.weight() >= QFont::Bold;
  Font.Italic = chosen.italic();
  return true;
}

}  // namespace tallix::qt
