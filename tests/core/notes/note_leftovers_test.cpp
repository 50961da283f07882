// What becomes of a note file an earlier run left behind: tables of leftovers against what is at
// their place, and of kept copies against the note the folder holds.
#include "core/notes/note_leftovers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {
namespace {

const Uuid kMine = *Uuid::parse("0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6");
const Uuid kOther = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Date kEarlier = Date{std::chrono::hours(490000)};
const Date kLater = kEarlier + std::chrono::seconds(5);

std::string file(const Uuid& id, const std::string& text) {
  Note note;
  note.id = id;
  note.text = text;
  return NoteFile::render(note);
}

TEST(NoteLeftoversTest, ReadsOnlyWholeNotesOfThisSystemAsNotes) {
  EXPECT_EQ(readLeftNote(file(kMine, "Plan\nmore"))->body, "Plan\nmore");
  EXPECT_EQ(readLeftNote(file(kMine, ""))->meta.id, kMine);
  EXPECT_FALSE(readLeftNote("just some text"));
  EXPECT_FALSE(readLeftNote("---\nkind: app\n---\n\nno id"));
  EXPECT_FALSE(readLeftNote(file(kMine, "caf\xC3")));  // cut inside a character
  EXPECT_FALSE(readLeftNote(""));
}

TEST(NoteLeftoversTest, TheNewerTextWinsOnlyOverTheSameNote) {
  const std::string older = file(kMine, "Plan"), newer = file(kMine, "Plan and more");
  const std::string theirs = file(kOther, "Someone else");
  struct Row {
    const char* what;
    LeftFile left;
    std::optional<PlacedFile> placed;
    LeftoverFate fate;
  };
  const std::vector<Row> rows = {
      {"first save, killed before its name was claimed",
       {newer, true, kLater},
       std::nullopt,
       LeftoverFate::moveIntoPlace},
      {"update, killed before the rename",
       {newer, true, kLater},
       PlacedFile{older, kEarlier},
       LeftoverFate::replacePlaced},
      {"update within the same second",
       {newer, true, kLater},
       PlacedFile{older, kLater},
       LeftoverFate::replacePlaced},
      {"killed after the link, before the temporary went",
       {newer, true, kLater},
       PlacedFile{newer, kLater},
       LeftoverFate::removeCopy},
      {"the place was edited by another program later",
       {newer, true, kEarlier},
       PlacedFile{older, kLater},
       LeftoverFate::keepBeside},
      {"another note took the place",
       {newer, true, kLater},
       PlacedFile{theirs, kEarlier},
       LeftoverFate::keepBeside},
      {"something unreadable is at the place",
       {newer, true, kLater},
       PlacedFile{std::nullopt, kEarlier},
       LeftoverFate::keepBeside},
      {"the place holds no note header",
       {newer, true, kLater},
       PlacedFile{"plain", kEarlier},
       LeftoverFate::keepBeside},
      {"whole bytes that are not a note, nothing at the place",
       {"plain", true, kLater},
       std::nullopt,
       LeftoverFate::moveIntoPlace},
      {"whole bytes that are not a note, a note at the place",
       {"plain", true, kLater},
       PlacedFile{older, kEarlier},
       LeftoverFate::keepBeside},
      {"cut short, nothing at the place",
       {std::string_view(newer).substr(0, 20), false, kLater},
       std::nullopt,
       LeftoverFate::toTrash},
      {"cut short, differing from the place",
       {std::string_view(newer).substr(0, newer.size() - 3), false, kLater},
       PlacedFile{older, kEarlier},
       LeftoverFate::toTrash},
      {"cut short, a beginning of the place",
       {std::string_view(older).substr(0, 12), false, kLater},
       PlacedFile{older, kEarlier},
       LeftoverFate::removeCopy},
      {"cut short, the place unreadable",
       {std::string_view(older).substr(0, 12), false, kLater},
       PlacedFile{std::nullopt, kEarlier},
       LeftoverFate::toTrash},
      {"cut before any byte", {"", false, kLater}, std::nullopt, LeftoverFate::remove},
      {"whole and dated nowhere",
       {newer, true, std::nullopt},
       PlacedFile{older, std::nullopt},
       LeftoverFate::replacePlaced},
  };
  for (const Row& row : rows) EXPECT_EQ(leftoverFate(row.left, row.placed), row.fate) << row.what;
}

TEST(NoteLeftoversTest, AKeptCopyComesBackUnlessTheFolderAlreadyHasItsText) {
  Note inFolder;
  inFolder.id = kMine;
  inFolder.text = "Plan";
  inFolder.updatedAt = kEarlier;
  const auto kept = [](const std::string& text) { return *readLeftNote(file(kMine, text)); };
  struct Row {
    const char* what;
    std::string text;
    std::optional<Date> keptAt;
    const Note* folder;
    UnsavedFate fate;
  };
  const std::vector<Row> rows = {
      {"no such note in the folder", "Plan and more", kLater, nullptr, UnsavedFate::offer},
      {"the folder's text is older", "Plan and more", kLater, &inFolder, UnsavedFate::offer},
      {"the folder's file changed since", "Plan and more", kEarlier - std::chrono::seconds(1),
       &inFolder, UnsavedFate::offerAsNew},
      {"the folder has the same text", "Plan", kLater, &inFolder, UnsavedFate::alreadySaved},
      {"a blank note", " \n\t", kLater, nullptr, UnsavedFate::nothingToKeep},
      {"undated", "Plan and more", std::nullopt, &inFolder, UnsavedFate::offer},
  };
  for (const Row& row : rows)
    EXPECT_EQ(unsavedFate(kept(row.text), row.keptAt, row.folder), row.fate) << row.what;
}

}  // namespace
}  // namespace moxel
