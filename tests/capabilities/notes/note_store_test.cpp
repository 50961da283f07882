// The note store on a fresh home with virtual time: debounced saves, names that follow titles
// without ever replacing another note's file, refreshes, the window-state file and migration.
#include "capabilities/notes/note_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/notes/note_file.h"
#include "support/files.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class NoteStoreTest : public SimDesktopTest {
 protected:
  fs::path folder() { return sim().locations().homeFolder() / "Documents" / "Moxel Notes"; }
  fs::path support() { return sim().locations().applicationSupportFolder() / "Moxel Dazuvu"; }
  std::unique_ptr<NoteStore> makeStore() {
    return std::make_unique<NoteStore>(NoteStore::servicesOf(platform()), folder());
  }
  Note newNote(NoteStore& store, std::string text = "") {
    Note note;
    note.id = platform().random.uuid();
    note.text = std::move(text);
    note.createdAt = note.updatedAt = sim().clock().now();
    note.frame = {100, 100, 392, 312};
    note.isOpen = true;
    store.insert(note);
    store.write(note.id);
    return note;
  }
  void type(NoteStore& store, const Uuid& id, std::string text) {
    store.update(id, [&](Note& n) { n.text = text; });
  }
  void writeOutside(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string noteFile(const Uuid& id, const std::string& body) {
    Note note;
    note.id = id;
    note.text = body;
    return NoteFile::render(note);
  }
  std::set<std::string> mdFiles() {
    std::set<std::string> names;
    for (const auto& name : namesIn(folder()))
      if (name.ends_with(".md")) names.insert(name);
    return names;
  }
};

TEST_F(NoteStoreTest, ANewNoteGetsItsFileOnlyWithTextAndAfterTheLastKeystroke) {
  auto store = makeStore();
  const Note note = newNote(*store);
  EXPECT_TRUE(mdFiles().empty());
  EXPECT_TRUE(fs::exists(store->windowsFile()));
  EXPECT_EQ(store->windows().at(note.id).frame, note.frame);

  type(*store, note.id, "P");
  sim().scheduler().advance(0.3);
  type(*store, note.id, "Plan");
  sim().scheduler().advance(0.39);
  EXPECT_TRUE(mdFiles().empty());
  sim().scheduler().advance(0.01);
  EXPECT_EQ(mdFiles(), (std::set<std::string>{"Plan.md"}));
  EXPECT_EQ(NoteFile::parse(readFile(folder() / "Plan.md")).body, "Plan");
  EXPECT_TRUE(sim().scheduler().pending().empty());
}

TEST_F(NoteStoreTest, FilesFollowTitlesWithoutEverReplacingAnotherNotesFile) {
  auto store = makeStore();
  const Note a = newNote(*store, "Plan");
  const Note b = newNote(*store, "Other");
  EXPECT_EQ(mdFiles(), (std::set<std::string>{"Plan.md", "Other.md"}));

  type(*store, b.id, "Plan");
  store->flush();
  EXPECT_EQ(mdFiles(), (std::set<std::string>{"Plan.md", "Plan 2.md"}));
  EXPECT_EQ(NoteFile::parse(readFile(folder() / "Plan.md")).meta.id, a.id);

  // A numbered name is kept while the stem stays the same.
  type(*store, b.id, "Plan\nmore");
  store->flush();
  EXPECT_EQ(store->files().at(b.id).filename(), "Plan 2.md");

  // A's file is replaced outside by a file of another note: A never writes over it.
  fs::remove(folder() / "Plan.md");
  const Uuid stranger = platform().random.uuid();
  writeOutside(folder() / "Plan.md", noteFile(stranger, "Plan of someone else"));
  type(*store, a.id, "Plan, edited");
  store->flush();
  EXPECT_EQ(NoteFile::parse(readFile(folder() / "Plan.md")).meta.id, stranger);
  EXPECT_EQ(store->files().at(a.id).filename(), "Plan, edited.md");
}

TEST_F(NoteStoreTest, MovingAWindowDoesNotRewriteTheFile) {
  auto store = makeStore();
  const Note note = newNote(*store, "Fixed text");
  const auto before = platform().fileSystem.entry(folder() / "Fixed text.md");
  sim().scheduler().advance(60);
  store->update(note.id, [](Note& n) { n.frame.x += 50; });
  sim().scheduler().advance(1);
  const auto after = platform().fileSystem.entry(folder() / "Fixed text.md");
  EXPECT_EQ(after->modified, before->modified);
  EXPECT_EQ(after->version, before->version);
  EXPECT_EQ(store->windows().at(note.id).frame.x, note.frame.x + 50);
}

TEST_F(NoteStoreTest, RefreshFollowsTheFolderButKeepsOpenAndPendingNotes) {
  auto store = makeStore();
  const Note open = newNote(*store, "Open note");
  const Note closed = newNote(*store, "Closed note");
  const Uuid added = platform().random.uuid();
  writeOutside(folder() / "Added.md", noteFile(added, "From another program"));
  writeOutside(folder() / "Open note.md", noteFile(open.id, "changed outside"));
  fs::remove(folder() / "Closed note.md");

  store->refresh({open.id});
  ASSERT_TRUE(store->note(added));
  EXPECT_EQ(store->note(added)->text, "From another program");
  EXPECT_FALSE(store->note(added)->isOpen);
  EXPECT_EQ(store->note(added)->frame.size(), (Size{392, 312}));
  EXPECT_EQ(store->note(open.id)->text, "Open note");
  EXPECT_FALSE(store->note(closed.id));
}

TEST_F(NoteStoreTest, RefreshReadsOnlyFilesThatChanged) {
  auto store = makeStore();
  for (int i = 0; i < 5; ++i) writeOutside(folder() / ("n" + std::to_string(i) + ".md"), "text");
  store->refresh({});
  const std::size_t reads = sim().fileSystem().readCount();
  store->refresh({});
  EXPECT_EQ(sim().fileSystem().readCount(), reads);
  writeOutside(folder() / "n2.md", "new text");
  store->refresh({});
  EXPECT_EQ(sim().fileSystem().readCount(), reads + 1);
}

// A note file is one whose name ends in ".md" in any case; nothing else in the folder is read.
TEST_F(NoteStoreTest, OnlyMarkdownFilesAreNotesWhateverTheCaseOfTheirExtension) {
  const struct {
    const char* name;
    bool isNote;
  } files[] = {
      {"Plain.md", true}, {"Loud.MD", true},    {"Mixed.mD", true},
      {"a.b.md", true},   {"notes.txt", false}, {"old.md.bak", false},
      {"md", false},      {"x.mdx", false},     {"Readme.m", false},
  };
  for (const auto& f : files) writeOutside(folder() / f.name, std::string("text of ") + f.name);
  fs::create_directories(folder() / "Folder.md");
  auto store = makeStore();
  std::set<std::string> read;
  for (const auto& [id, file] : store->files()) read.insert(file.filename().string());
  for (const auto& f : files) EXPECT_EQ(read.count(f.name), f.isNote ? 1u : 0u) << f.name;
  EXPECT_EQ(read.size(), 4u);
}

// A closed note whose file another program renamed is found under the new name with its id, and
// a refresh of the unchanged folder afterwards changes nothing in memory.
TEST_F(NoteStoreTest, AFileRenamedOutsideKeepsItsNote) {
  auto store = makeStore();
  const Note first = newNote(*store, "First");
  const Note second = newNote(*store, "Second");
  store->update(first.id, [](Note& n) { n.isOpen = false; });
  store->update(second.id, [](Note& n) { n.isOpen = false; });
  store->flush();
  fs::rename(folder() / "First.md", folder() / "Renamed.md");
  fs::rename(folder() / "Second.md", folder() / "First.md");
  store->refresh({});
  ASSERT_TRUE(store->note(first.id) && store->note(second.id));
  EXPECT_EQ(store->files().at(first.id), folder() / "Renamed.md");
  EXPECT_EQ(store->files().at(second.id), folder() / "First.md");
  EXPECT_EQ(store->note(first.id)->text, "First");
  EXPECT_EQ(store->note(second.id)->text, "Second");
  const auto notes = store->notes();
  const auto files = store->files();
  store->refresh({});
  EXPECT_EQ(store->notes(), notes);
  EXPECT_EQ(store->files(), files);
}

TEST_F(NoteStoreTest, TwoFilesWithOneIdBecomeTwoNotes) {
  const Uuid id = platform().random.uuid();
  writeOutside(folder() / "a.md", noteFile(id, "first"));
  writeOutside(folder() / "b.md", noteFile(id, "second"));
  writeOutside(folder() / "c.md", "no header at all");
  auto store = makeStore();
  ASSERT_EQ(store->notes().size(), 3u);
  EXPECT_TRUE(store->note(id));
  const auto before = store->files();
  store->refresh({});
  store->refresh({});
  EXPECT_EQ(store->files(), before);
}

TEST_F(NoteStoreTest, AnUnreadableWindowsFileIsSetAsideAndItsReadableEntriesKept) {
  const Uuid kept = platform().random.uuid();
  const std::string damaged =
      "{\"" + kept.string() + "\":{\"frame\":[[1,2],[300,200]],\"isOpen\":true},\"x\":{";
  writeOutside(support() / "note-windows.json", damaged);
  auto store = makeStore();
  EXPECT_EQ(store->windows().at(kept).frame, (Rect{1, 2, 300, 200}));
  EXPECT_EQ(readFile(support() / "note-windows (unreadable).json"), damaged);
  newNote(*store, "Saved");
  const auto decoded = decodeWindowStates(readFile(support() / "note-windows.json"));
  EXPECT_TRUE(decoded.intact);
  EXPECT_EQ(decoded.states.size(), 2u);
}

TEST_F(NoteStoreTest, DeletingSendsTheFileToTheTrash) {
  auto store = makeStore();
  const Note note = newNote(*store, "Gone soon");
  store->remove(note.id);
  EXPECT_TRUE(mdFiles().empty());
  EXPECT_FALSE(store->note(note.id));
  EXPECT_FALSE(store->windows().count(note.id));
  EXPECT_EQ(
      NoteFile::parse(readFile(sim().fileSystem().trashFolder() / "files" / "Gone soon.md")).body,
      "Gone soon");
}

TEST_F(NoteStoreTest, AFailedSaveIsLoggedWithThePathAndKeepsTheNote) {
  auto store = makeStore();
  sim().fileSystem().refuse(folder(), "disk full");
  const Note note = newNote(*store, "Unsaved");
  EXPECT_TRUE(mdFiles().empty());
  ASSERT_FALSE(logLines().empty());
  EXPECT_EQ(logLines().back(),
            "note save failed: " + (folder() / "Unsaved.md").string() + ": disk full");
  EXPECT_EQ(store->note(note.id)->text, "Unsaved");
}

TEST_F(NoteStoreTest, OlderNotesAreMigratedOnceEvenWithoutAMarker) {
  const std::string older =
      R"({"id":"0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6","text":"Old note","createdAt":"2025-03-01T10:00:00Z",)"
      R"("updatedAt":"2025-03-02T11:30:00Z","origin":{"kind":"desktop"},"frame":[[10,20],[392,312]],"isOpen":true})";
  writeOutside(support() / "Notes" / "a.json", older);
  writeOutside(support() / "Notes" / "attachments" / "pic.png", "png");
  // The marker cannot be made: the migration must still not write its notes twice.
  sim().fileSystem().refuse(support() / "Notes", "read-only");
  { auto store = makeStore(); }
  auto store = makeStore();
  EXPECT_EQ(mdFiles(), (std::set<std::string>{"Old note.md"}));
  const Uuid id = *Uuid::parse("0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6");
  ASSERT_TRUE(store->note(id));
  EXPECT_TRUE(store->note(id)->isOpen);
  EXPECT_EQ(store->note(id)->frame, (Rect{10, 20, 392, 312}));
  EXPECT_EQ(readFile(folder() / "attachments" / "pic.png"), "png");
}

}  // namespace
}  // namespace moxel
