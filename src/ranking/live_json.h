#pragma once
// ranking.json, the live page's data: made from the session states alone
// (never read back from the grid), so the same text serves a file, an upload
// or a push. Its shape is documented in the README (version 1).
#include <string>
#include <vector>

#include "session/sections.h"
#include "session/session_state.h"

namespace tallix {

inline constexpr int kLiveJsonVersion = 1;

// One section of the room as the live page shows it.
struct LiveSection {
  std::string letter;               // "A" for a room of one section
  std::string title;                // "" for the state's own session title
  const SessionState* s = nullptr;  // held: the held ranking's state
  // What the scorer holds back; withheld: no figure of any result at all.
  const Hold* hold = nullptr;
};

// Whether every table the movement gives `board` has a result for it or was
// told not to play it: only then may anyone see how the board went at other
// tables.
bool BoardComplete(const SessionState& s, int board);

// The document for `sections` (the first one's title heads it), written at
// local time `written` ("YYYY-MM-DDTHH:MM:SS"). Invalid UTF-8 in a typed
// name is replaced, never thrown on.
std::string LiveJson(const std::vector<LiveSection>& sections, const std::string& written);

}  // namespace tallix
