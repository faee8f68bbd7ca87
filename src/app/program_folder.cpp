/*
 * Finds the program's own files from the running executable's folder, which is read from
 * /proc/self/exe. ProgramPart and LiveAssetsFolder both start from that folder.
 */
#include "app/program_folder.h"

#include <filesystem>

namespace tallix {

std::string ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, "." is used, so later lookups are relative to the working
  // directory.
  return ec ? std::string(".") : exe.parent_path().string();
}

std::string ProgramPart(const std::string& file) {
  const std::filesystem::path folder = ProgramFolder();
  std::error_code ec;
  // An error from exists counts as absent and falls through to lib/tallix.
  if (std::filesystem::exists(folder / file, ec)) return (folder / file).string();
  return (folder.parent_path() / "lib" / "tallix" / file).string();
}

std::string LiveAssetsFolder() {
  const std::filesystem::path folder = ProgramFolder();
  std::error_code ec;
  // The candidates are tried in order; the first that holds live.html wins.
  for (const auto& candidate :
       {folder.parent_path() / "share" / "tallix", folder.parent_path().parent_path() / "share"}) {
    if (std::filesystem::exists(candidate / "live.html", ec)) return candidate.string();
  }
  return {};
}

}  // namespace tallix
