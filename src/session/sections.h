#pragma once
// The sections of the room the display follows, each with a session state of
// its own. The first section's state is the window's own record, which also
// holds what the room shares: the database, the round clock and the settings.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/run_time_error.h"
#include "core/value.h"
#include "session/session_state.h"

namespace tallix {

// What the scorer lets the room see of a section's standings. Off: the
// ranking as it stands. Withheld: no ranking at all yet. Otherwise the
// ranking after round `after_round`, later rounds' results left out.
struct Hold {
  bool on = false;
  bool withheld = false;
  int after_round = 0;
  int from_round = 0;  // withheld: the round whose first result reveals
  std::string note;    // "standings held after round 4", "standings from round 3"
  bool operator==(const Hold&) const = default;
};

struct Section {
  int32_t ID = 0;           // the Section table's ID, which every row of the section carries
  std::string Letter;       // "A", "B", ...
  std::string Description;  // the Section row's Description as it stands
  SessionState* s = nullptr;

  // What the last pass that had results for the section made of it.
  bool Ranked = false;                 // the ranking below has been made at least once
  uint8_t CurrentRound = 0;            // the highest round of its results
  std::string Caption = {};            // the window's caption while it is on screen
  std::vector<std::string> Rows = {};  // its ranking rows, tab-separated as the grid takes them
  std::string LastFailure = {};        // why its last ranking failed, logged once
  Hold Held = {};                      // what of its standings the room sees
  // The held ranking's state when Held.on and not withheld: later rounds left out.
  std::shared_ptr<const SessionState> HeldState = {};
};

class Sections {
 public:
  explicit Sections(SessionState& first) { list_.push_back(Section{0, "", "", &first}); }
  Sections(const Sections&) = delete;
  Sections& operator=(const Sections&) = delete;

  int Count() const { return static_cast<int>(list_.size()); }
  Section& operator[](int i) { return list_.at(static_cast<std::size_t>(i)); }
  const Section& operator[](int i) const { return list_.at(static_cast<std::size_t>(i)); }
  auto begin() { return list_.begin(); }
  auto end() { return list_.end(); }
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }

  // Rows carry their section and are filed by it: the database holds more
  // than one section. With a single section every row is read as its own.
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on) { filtered_ = on; }
  // Several sections on screen and on the page; one behaves as a plain session.
  bool Several() const { return list_.size() > 1; }

  // Replaces the list by the first section alone, with the given identity.
  void Reset(int32_t id, std::string letter, std::string description) {
    SessionState* first = list_.front().s;
    list_.clear();
    extra_.clear();
    known_.clear();
    list_.push_back(Section{id, std::move(letter), std::move(description), first});
    known_.insert(id);
  }
  // A further section followed, with a fresh state.
  Section& Add(int32_t id, std::string letter, std::string description) {
    extra_.push_back(std::make_unique<SessionState>());
    list_.push_back(Section{id, std::move(letter), std::move(description), extra_.back().get()});
    known_.insert(id);
    return list_.back();
  }
  // A section of the database that is not followed (another than --section names).
  void Ignore(int32_t id) { known_.insert(id); }

  // The section a row's Section ID files it under; nullptr when the row
  // belongs to a section not followed or to none.
  Section* ById(int32_t id) {
    for (Section& section : list_)
      if (section.ID == id) return &section;
    return nullptr;
  }
  // Whether the database has a section of that ID at all.
  bool Known(int32_t id) const { return known_.count(id) != 0; }

  // The section a row goes to by its Section field: the only one when rows
  // are not filtered, nullptr for a section not followed. A value that names
  // no section of the database raises 9, so the row is left out as bad.
  Section* FileRow(const Value& section_id) {
    if (!filtered_) return &list_.front();
    const int32_t id = ToLong(section_id);
    if (Section* section = ById(id)) return section;
    if (Known(id)) return nullptr;
    throw RunTimeError(err::kSubscript, "Subscript out of range: no such section");
  }

 private:
  std::vector<Section> list_;
  std::vector<std::unique_ptr<SessionState>> extra_;
  std::set<int32_t> known_;
  bool filtered_ = false;
};

}  // namespace tallix
