// Notes through the whole application when it is killed in the middle of a save, or when the
// notes folder refuses its saves: the next start shows every note with its newest text, leaves
// no hidden file behind, and a note that could not be saved says so in its window and comes back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/app_restart_test.h"
#include "capabilities/notes/notes_capability.h"
#include "core/notes/note_file.h"
#include "support/files.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using Step = sim::SimKillPoint::Step;

class NoteCrashRecoveryTest : public AppRestartTest {
 protected:
  NotesController& notes() {
    for (const auto& capability : app().capabilities().all())
      if (const auto* found = dynamic_cast<const NotesCapability*>(capability.get()))
        if (found->notes()) return *found->notes();
    throw std::logic_error("the notes capability is not active");
  }
  fs::path notesFolder() { return home() / "Documents" / "Moxel Notes"; }
  fs::path support() { return platform().locations.applicationSupportFolder() / "Moxel Dazuvu"; }
  // ⌥ held on the empty desktop, and a click on the pill: a new note, with the keyboard.
  NoteWindow& summon() {
    sim::SimInput& input = sim().desktop().input();
    input.moveTo({700, 600});
    input.flagsChanged(modifier::option);
    run(0.5);
    input.click({700, 600});
    run(0.1);
    input.flagsChanged(0);
    run(0.5);
    return *notes().open().begin()->second;
  }
  void type(const std::string& text) {
    sim().desktop().input().type(text);
    run(0.1);
  }
  NoteWindow& onlyWindow() {
    EXPECT_EQ(notes().open().size(), 1u);
    return *notes().open().begin()->second;
  }
  std::string label(const NoteWindow& window) { return window.describe().back(); }
  // Names beginning with "." in the notes folder and the support folder.
  std::set<std::string> hidden() {
    std::set<std::string> found;
    for (const fs::path& folder : {notesFolder(), support()})
      for (const auto& name : namesIn(folder))
        if (name.starts_with(".")) found.insert((folder / name).string());
    return found;
  }
  std::map<std::string, std::string> noteBodies() {
    std::map<std::string, std::string> bodies;
    for (const auto& name : namesIn(notesFolder()))
      if (name.ends_with(".md"))
        bodies[name] = NoteFile::parse(readFile(notesFolder() / name)).body;
    return bodies;
  }
};

// Killed at the first save's claim of its name, at an update's rename, and at the window states'
// rename: the next start shows the note with everything the killed run had saved or was saving.
TEST_F(NoteCrashRecoveryTest, AKillInTheMiddleOfASaveLosesNothingAndLeavesNothingHidden) {
  struct Row {
    const char* what;
    sim::SimKillPoint::Trigger killAt;
    // Typed before the kill is armed, then what the killed save carries.
    std::string savedBefore, typedThen;
    // The note window is dragged this far right while the kill is armed.
    double movedBy;
  };
  const std::vector<Row> rows = {
      {"the first save", sim::SimKillPoint::nth(Step::link, 1, "Groceries.md"), "", "Groceries", 0},
      {"an update", sim::SimKillPoint::nth(Step::rename, 1, "Groceries.md"), "Groceries",
       "\n- milk", 0},
      {"the window states' write", sim::SimKillPoint::nth(Step::rename, 1, "note-windows.json"),
       "Groceries", "", 120},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start();
    NoteWindow& window = summon();
    const Uuid id = window.noteID();
    if (!row.savedBefore.empty()) {
      type(row.savedBefore);
      run(1);
    }
    sim().killPoint().arm(row.killAt);
    if (!row.typedThen.empty()) type(row.typedThen);
    Rect frame = window.window().frame();
    if (row.movedBy != 0) {
      const NoteWindow::Layout l = window.layout();
      const Point grip{frame.x + l.header.x + 150, 900 - (frame.maxY() - l.header.y - 16)};
      sim().desktop().input().drag(grip, {grip.x + row.movedBy, grip.y}, 6);
    }
    run(1);
    EXPECT_EQ(window.window().frame().x, frame.x + row.movedBy);
    frame = window.window().frame();
    ASSERT_TRUE(sim().killPoint().killed());
    kill();

    start();
    NoteWindow& back = onlyWindow();
    EXPECT_EQ(back.noteID(), id);
    EXPECT_EQ(back.model().text(), row.savedBefore + row.typedThen);
    EXPECT_EQ(back.window().frame(), frame);
    EXPECT_EQ(
        noteBodies(),
        (std::map<std::string, std::string>{{"Groceries.md", row.savedBefore + row.typedThen}}));
    EXPECT_TRUE(hidden().empty()) << ::testing::PrintToString(hidden());
    EXPECT_EQ(notes().store().recent().size(), 1u);
    quit();
    kill();
    fs::remove_all(home());
    fs::create_directories(home());
  }
}

// A notes folder that refuses the note's saves: the window says so instead of "Edited just now",
// the save is retried, and the text is kept at quit and offered back at the next start.
TEST_F(NoteCrashRecoveryTest, ANoteTheFolderRefusesSaysSoIsRetriedAndComesBackAfterQuit) {
  struct Row {
    const char* what;
    std::function<void()> refuse;
  };
  const std::vector<Row> rows = {
      {"the notes folder is a file",
       [this] {
         fs::remove_all(notesFolder());
         std::ofstream(notesFolder()) << "not a folder";
       }},
      {"no permission", [this] { sim().fileSystem().refuse(notesFolder(), "Permission denied"); }},
      {"the disk is full",
       [this] { sim().fileSystem().refuse(notesFolder(), "No space left on device"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start();
    NoteWindow& window = summon();
    const Uuid id = window.noteID();
    row.refuse();
    type("Call the plumber");
    run(1);
    EXPECT_EQ(label(window), "label \"Could not be saved\"");
    const std::string* reason = notes().store().saveFailure(id);
    ASSERT_TRUE(reason);
    const std::string why = *reason;
    // Retried, still refused.
    run(NoteStore::kFirstRetrySeconds);
    EXPECT_EQ(label(window), "label \"Could not be saved\"");
    const fs::path kept = notes().store().unsavedFolder() / (id.string() + ".md");
    quit();
    EXPECT_THAT(logLines(), Contains("note not saved (" + why + "), kept for the next start in " +
                                     kept.string()));
    kill();

    // The folder is fine again at the next start.
    if (fs::is_regular_file(notesFolder())) fs::remove(notesFolder());
    start();
    NoteWindow& back = onlyWindow();
    EXPECT_EQ(back.model().text(), "Call the plumber");
    // The next start is a minute later.
    EXPECT_EQ(label(back), "label \"Edited 1 minute ago\"");
    EXPECT_THAT(logLines(),
                Contains("note an earlier run could not save offered back from " + kept.string()));
    EXPECT_EQ(noteBodies(),
              (std::map<std::string, std::string>{{"Call the plumber.md", "Call the plumber"}}));
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(hidden().empty()) << ::testing::PrintToString(hidden());
    quit();
    kill();
    fs::remove_all(home());
    fs::create_directories(home());
  }
}

// Once the folder takes saves again, the next retry saves the note and the window says so.
TEST_F(NoteCrashRecoveryTest, ARetryThatSucceedsPutsTheEditedLabelBack) {
  start();
  NoteWindow& window = summon();
  sim().fileSystem().refuse(notesFolder(), "No space left on device");
  type("Later");
  run(1);
  EXPECT_EQ(label(window), "label \"Could not be saved\"");
  sim().fileSystem().allow(notesFolder());
  run(NoteStore::kFirstRetrySeconds);
  EXPECT_THAT(label(window), ::testing::EndsWith(" just now\""));
  EXPECT_EQ(noteBodies(), (std::map<std::string, std::string>{{"Later.md", "Later"}}));
  EXPECT_THAT(logLines(), Contains("note saved again: " + (notesFolder() / "Later.md").string()));
}

}  // namespace
}  // namespace moxel
