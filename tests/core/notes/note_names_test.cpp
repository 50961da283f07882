// Which file names still belong to a note's stem.
#include "core/notes/note_names.h"

#include <gtest/gtest.h>

namespace moxel {
namespace {

TEST(NoteNamesTest, ANameMatchesItsStemWithOrWithoutACollisionNumber) {
  const struct {
    std::string name;
    std::string stem;
    bool matches;
  } cases[] = {
      {"Plan", "Plan", true},          {"Plan 2", "Plan", true},
      {"Plan 12", "Plan", true},       {"Plan ٣", "Plan", true},
      {"Plan ½", "Plan", true},        {"Plan Ⅻ", "Plan", true},
      {"Plan 2a", "Plan", false},      {"Plan  2", "Plan", false},
      {"Plan ", "Plan", false},        {"Plan2", "Plan", false},
      {"plan 2", "Plan", false},       {"Plan -2", "Plan", false},
      {"Budget 2024", "Budget", true}, {"Budget 2024", "Budget 2024", true},
      {"Cafe\u0301 2", "Cafe", false}, {"Untitled 3", "Untitled", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.stem);
    EXPECT_EQ(nameMatchesStem(c.name, c.stem), c.matches);
  }
}

TEST(NoteNamesTest, CandidatesCarryANumberFromTwoOn) {
  EXPECT_EQ(noteFileName("Plan", 1), "Plan.md");
  EXPECT_EQ(noteFileName("Plan", 2), "Plan 2.md");
  EXPECT_EQ(noteFileName("Plan", 10), "Plan 10.md");
}

}  // namespace
}  // namespace moxel
