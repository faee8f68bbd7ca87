#pragma once
// The program's helper executables (the office helper) lie beside the
// executable in the build and in ../lib/tallix/ once installed.
#include <string>

namespace tallix {

// The folder of the running executable ("." when it cannot be told).
std::string ProgramFolder();

// The path of the part `file`: beside the program when it is there, otherwise
// in the installed lib/tallix/ folder.
std::string ProgramPart(const std::string& file);

// The folder holding the live page's files (live.html, live.css, live.js):
// the installed share/tallix/, else the build's share/; "" when neither has them.
std::string LiveAssetsFolder();

}  // namespace tallix
