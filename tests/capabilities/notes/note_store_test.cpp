// The note store on a fresh home with virtual time: debounced saves, names that follow titles
// without ever replacing another note's file, refreshes, the window-state file and migration,
// saves a kill cut short, and saves that fail.
#include "capabilities/notes/note_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <vector>

#include "core/notes/note_file.h"
#include "core/notes/note_leftovers.h"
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
  // The store killed where the disk stopped, and a new one on what is left.
  void restart(std::unique_ptr<NoteStore>& store) {
    store.reset();
    sim().killPoint() = sim::SimKillPoint();
    sim().systemLog().clear();
    store = makeStore();
  }
  std::set<std::string> hiddenIn(const fs::path& where) {
    std::set<std::string> hidden;
    for (const auto& name : namesIn(where))
      if (name.starts_with(".")) hidden.insert(name);
    return hidden;
  }
  bool logged(const std::string& line) {
    const auto lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string bodyOf(const fs::path& file) { return NoteFile::parse(readFile(file)).body; }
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

// The menu asks for every title each time it opens; whichever way a note's text changed, the
// title it gets is the one the text gives now.
TEST_F(NoteStoreTest, TitlesFollowEveryChangeOfTheText) {
  auto store = makeStore();
  const Note note = newNote(*store, "# First title");
  const Uuid outside = platform().random.uuid();
  writeOutside(folder() / "Outside.md", noteFile(outside, "- made elsewhere"));
  store->refresh({note.id});
  EXPECT_EQ(store->title(note.id), "First title");
  EXPECT_EQ(store->title(outside), "made elsewhere");

  const std::function<void()> changes[] = {
      [&] { type(*store, note.id, "# Second title"); },
      [&] { type(*store, note.id, "# Second titlf"); },  // same length, other text
      [&] { type(*store, note.id, ""); },
      [&] { writeOutside(folder() / "Outside.md", noteFile(outside, "> edited elsewhere")); },
      [&] { writeOutside(folder() / "Outside.md", noteFile(outside, "**bold** elsewhere")); },
  };
  for (const auto& change : changes) {
    change();
    store->refresh({note.id});
    for (const Uuid& id : {note.id, outside}) {
      ASSERT_TRUE(store->note(id));
      EXPECT_EQ(store->title(id), store->note(id)->title());
    }
  }
  store->remove(outside);
  EXPECT_EQ(store->title(outside), "");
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

// A note file is read whole only up to the store's limit: one larger is left unread and
// unchanged and said once in the log, and a pipe or a device in the folder, which might never
// end, is never opened for reading.
TEST_F(NoteStoreTest, FilesOverTheLimitAndThingsThatAreNoFilesAreLeftUnread) {
  const auto sized = [&](const Uuid& id, std::uint64_t size) {
    std::string text = noteFile(id, "");
    text.resize(static_cast<std::size_t>(size), 'a');
    return text;
  };
  const Uuid atLimit = platform().random.uuid(), over = platform().random.uuid();
  writeOutside(folder() / "At the limit.md", sized(atLimit, NoteStore::kMaxFileBytes));
  writeOutside(folder() / "Over.md", sized(over, NoteStore::kMaxFileBytes + 1));
  ASSERT_EQ(::mkfifo((folder() / "Pipe.md").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", folder() / "Zero.md");

  auto store = makeStore();
  std::set<std::string> read;
  for (const auto& [id, file] : store->files()) read.insert(file.filename().string());
  EXPECT_EQ(read, (std::set<std::string>{"At the limit.md"}));
  ASSERT_TRUE(store->note(atLimit));
  EXPECT_EQ(store->note(atLimit)->text.size(),
            NoteStore::kMaxFileBytes - noteFile(atLimit, "").size());
  EXPECT_FALSE(store->note(over));
  store->refresh({});
  store->refresh({});
  const std::string told =
      "note file left unread, it is larger than 8 MiB: " + (folder() / "Over.md").string();
  const auto lines = logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), told), 1);
  EXPECT_EQ(fs::file_size(folder() / "Over.md"), NoteStore::kMaxFileBytes + 1);
}

// A file that is no text (not UTF-8, or with NUL bytes, as a UTF-16 text or a picture has) is
// left unread and unchanged and said once, by path and reason; a note of our own holding a NUL
// the user pasted is still read.
TEST_F(NoteStoreTest, FilesThatAreNoTextAreLeftUnreadSaidOnceAndNeverWrittenOver) {
  using namespace std::string_literals;
  const Uuid pasted = platform().random.uuid();
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } files[] = {
      {"Latin.md", "---\nid: " + platform().random.uuid().string() + "\n---\n\ncaf\xE9",
       "it is not UTF-8 text"},
      {"Wide.md", "\xFF\xFE-\0-\0-\0\n\0W\0i\0d\0e\0"s, "it is not UTF-8 text"},
      {"Wide BE.md", "\0-\0-\0-\0\n\0W\0i\0d\0e"s, "it holds NUL bytes"},
      {"Pasted.md", noteFile(pasted, "Pasted\n\0 from a page"s), nullptr},
  };
  for (const auto& f : files) writeOutside(folder() / f.name, f.bytes);
  auto store = makeStore();
  store->refresh({});
  store->refresh({});
  std::set<std::string> read;
  for (const auto& [id, file] : store->files()) read.insert(file.filename().string());
  EXPECT_EQ(read, (std::set<std::string>{"Pasted.md"}));
  EXPECT_EQ(store->note(pasted)->text, "Pasted\n\0 from a page"s);
  const auto lines = logLines();
  for (const auto& f : files) {
    if (!f.reason) continue;
    const std::string told =
        "note file left unread, "s + f.reason + ": " + (folder() / f.name).string();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), told), 1) << told;
  }
  EXPECT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);

  // A note that takes one of their names writes a file of its own.
  const Note wide = newNote(*store, "Wide");
  store->flush();
  EXPECT_EQ(store->files().at(wide.id).filename(), "Wide 2.md");
  for (const auto& f : files) EXPECT_EQ(readFile(folder() / f.name), f.bytes) << f.name;
}

// A note whose file another program made larger than a note file may be is not written over:
// the note's next save goes to a file of its own.
TEST_F(NoteStoreTest, AFileGrownPastTheLimitIsNotWrittenOver) {
  auto store = makeStore();
  const Note note = newNote(*store, "Grown");
  const std::string grown(static_cast<std::size_t>(NoteStore::kMaxFileBytes) + 10, 'x');
  writeOutside(folder() / "Grown.md", grown);
  type(*store, note.id, "Grown\nmore");
  store->flush();
  EXPECT_EQ(readFile(folder() / "Grown.md"), grown);
  EXPECT_EQ(bodyOf(folder() / "Grown 2.md"), "Grown\nmore");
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

// Two files that say one id (a note file copied in the Finder, or restored beside the note)
// stay two notes, whatever order the folder lists them in: the plain name keeps the id, the
// other file gets an id of its own written into it, every other byte and its time of last change
// as they were, and each note's edits go to its own file. A file without a header is not
// rewritten.
TEST_F(NoteStoreTest, TwoFilesWithOneIdStayTwoNotesEachEditedInItsOwnFile) {
  for (const bool copyMadeFirst : {false, true}) {
    SCOPED_TRACE(copyMadeFirst ? "the copy made first" : "the copy made last");
    fs::remove_all(folder());
    sim().systemLog().clear();
    const Uuid id = platform().random.uuid();
    const fs::path plan = folder() / "Trip plan.md", copy = folder() / "Trip plan 2.md";
    const std::string planned = noteFile(id, "Trip plan\n- tickets");
    // Written by another program: carriage returns and a header line of its own.
    std::string copied =
        "---\r\nid: " + id.string() + "\r\ntags: [trip]\r\n---\r\n\r\nTrip plan\r\n";
    for (const bool copyNow : {copyMadeFirst, !copyMadeFirst})
      writeOutside(copyNow ? copy : plan, copyNow ? copied : planned);
    writeOutside(folder() / "Plain.md", "no header at all");
    const auto copyChanged =
        std::chrono::floor<std::chrono::seconds>(fs::last_write_time(copy)) - std::chrono::hours(5);
    fs::last_write_time(copy, copyChanged);

    auto store = makeStore();
    ASSERT_EQ(store->notes().size(), 3u);
    EXPECT_EQ(store->files().at(id), plan);
    EXPECT_EQ(readFile(plan), planned);
    const auto copyId = NoteFile::parse(readFile(copy)).meta.id;
    ASSERT_TRUE(copyId.has_value());
    ASSERT_NE(*copyId, id);
    EXPECT_EQ(store->files().at(*copyId), copy);
    EXPECT_EQ(readFile(copy), NoteFile::withId(copied, *copyId));
    EXPECT_EQ(fs::last_write_time(copy), copyChanged);
    EXPECT_EQ(readFile(folder() / "Plain.md"), "no header at all");
    EXPECT_EQ(logLines(), (std::vector<std::string>{"note file had the id of " + plan.string() +
                                                    ", given one of its own: " + copy.string()}));

    // Read again, and after a new start, the two notes are the same two.
    const auto files = store->files();
    store->refresh({});
    EXPECT_EQ(store->files(), files);
    type(*store, id, "Trip plan\n- tickets\n- bags");
    type(*store, *copyId, "Trip plan\n- the copy, edited");
    store->flush();
    EXPECT_EQ(mdFiles(), (std::set<std::string>{"Trip plan.md", "Trip plan 2.md", "Plain.md"}));
    EXPECT_EQ(bodyOf(plan), "Trip plan\n- tickets\n- bags");
    EXPECT_EQ(bodyOf(copy), "Trip plan\n- the copy, edited");
    EXPECT_NE(readFile(copy).find("tags: [trip]"), std::string::npos);
    restart(store);
    EXPECT_EQ(store->files().at(id), plan);
    EXPECT_EQ(store->files().at(*copyId), copy);
    EXPECT_TRUE(logLines().empty()) << ::testing::PrintToString(logLines());
  }
}

// A file of an open note keeps its id against a copy whose name comes first; a copy that cannot
// be given an id of its own is said once, stays a note of its own for the run and is left as it
// was.
TEST_F(NoteStoreTest, TheFileANoteIsKnownByKeepsItsIdAndARefusedRewriteIsSaidOnce) {
  auto store = makeStore();
  const Note note = newNote(*store, "Plan");
  const fs::path plan = folder() / "Plan.md", early = folder() / "A copy.md";
  const std::string bytes = readFile(plan);
  writeOutside(early, bytes);
  store->refresh({note.id});
  EXPECT_EQ(store->files().at(note.id), plan);
  const auto earlyId = NoteFile::parse(readFile(early)).meta.id;
  ASSERT_TRUE(earlyId.has_value());
  EXPECT_NE(*earlyId, note.id);
  EXPECT_EQ(store->files().at(*earlyId), early);

  const fs::path later = folder() / "B copy.md";
  writeOutside(later, bytes);
  sim().fileSystem().refuse(later, "Permission denied");
  sim().systemLog().clear();
  store->refresh({note.id});
  store->refresh({note.id});
  EXPECT_EQ(logLines(), (std::vector<std::string>{"note file has the id of " + plan.string() +
                                                  " and could not be given one of its own: " +
                                                  later.string() + ": Permission denied"}));
  EXPECT_EQ(readFile(later), bytes);
  EXPECT_EQ(store->notes().size(), 3u);
  EXPECT_EQ(store->files().at(note.id), plan);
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
  EXPECT_EQ(NoteFile::parse(readFile(sim().fileSystem().trashFolder() / "Gone soon.md")).body,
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

// Each save killed at one of its steps; the next start finds the note's text, never a hidden
// file. A save cut in the middle of its bytes leaves its beginning in the Trash.
TEST_F(NoteStoreTest, SavesAKillCutShortAreFinishedOrClearedAwayAtTheNextStart) {
  using Step = sim::SimKillPoint::Step;
  const auto unlinkOfPlan = [](const sim::SimKillPoint::Event& e) {
    return e.step == Step::other && e.path.filename().string().starts_with(".Plan.md.");
  };
  struct Row {
    const char* what;
    // Saved before the kill is armed (empty: nothing, so the kill cuts the first save), then
    // typed for the save it cuts.
    std::string before, typed;
    sim::SimKillPoint::Trigger killAt;
    // Done to the folder between the kill and the next start.
    std::function<void(const Uuid& stranger)> meanwhile;
    std::map<std::string, std::string> bodies;
    bool trashed;
    std::string logged;
  };
  const auto plan = [this] { return folder() / "Plan.md"; };
  // Long enough that half of its file reaches past what the older file holds; the title stays
  // "Plan", so an update goes to the same file.
  std::string more = "Plan\n";
  for (int i = 0; i < 40; ++i) more += "more ";
  const std::vector<Row> rows = {
      {"first save, before its name is claimed",
       "",
       "Plan",
       sim::SimKillPoint::nth(Step::link, 1, "Plan.md"),
       {},
       {{"Plan.md", "Plan"}},
       false,
       "note recovered from an unfinished save: " + plan().string()},
      {"first save, after its name is claimed",
       "",
       "Plan",
       unlinkOfPlan,
       {},
       {{"Plan.md", "Plan"}},
       false,
       "copy left by a finished save removed: "},
      {"first save, in the middle of its bytes",
       "",
       "Plan",
       sim::SimKillPoint::nth(Step::write, 1, "Plan.md"),
       {},
       {},
       true,
       "unfinished note save moved to the Trash: "},
      {"update, before its rename",
       "Plan",
       more,
       sim::SimKillPoint::nth(Step::rename, 1, "Plan.md"),
       {},
       {{"Plan.md", more}},
       false,
       "note's newer text recovered from an unfinished save: " + plan().string()},
      {"update, in the middle of its bytes",
       "Plan",
       more,
       sim::SimKillPoint::nth(Step::write, 1, "Plan.md"),
       {},
       {{"Plan.md", "Plan"}},
       true,
       "unfinished note save moved to the Trash: "},
      {"update, cut within what the older file holds",
       "Plan",
       "Plan\nmore",
       sim::SimKillPoint::nth(Step::write, 1, "Plan.md"),
       {},
       {{"Plan.md", "Plan"}},
       false,
       "unfinished note save removed, the file at its place holds all of it: "},
      {"update, and another note took the place before the next start",
       "Plan",
       more,
       sim::SimKillPoint::nth(Step::rename, 1, "Plan.md"),
       [&](const Uuid& stranger) { writeOutside(plan(), noteFile(stranger, "Theirs")); },
       {{"Plan.md", "Theirs"}, {"Plan 2.md", more}},
       false,
       "note recovered from an unfinished save, beside the file at its place: " +
           (folder() / "Plan 2.md").string()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(folder());
    fs::remove_all(sim().fileSystem().trashFolder());
    auto store = makeStore();
    const Note note = newNote(*store, row.before);
    sim().killPoint().arm(row.killAt);
    type(*store, note.id, row.typed);
    store->flush();
    ASSERT_TRUE(sim().killPoint().killed());
    if (row.meanwhile) row.meanwhile(platform().random.uuid());

    restart(store);
    std::map<std::string, std::string> bodies;
    for (const auto& name : mdFiles()) bodies[name] = bodyOf(folder() / name);
    EXPECT_EQ(bodies, row.bodies);
    EXPECT_TRUE(hiddenIn(folder()).empty());
    EXPECT_TRUE(hiddenIn(support()).empty());
    const auto lines = logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
      return line.starts_with(row.logged);
    })) << ::testing::PrintToString(lines);
    const fs::path trashed = sim().fileSystem().trashFolder() / "Plan (unfinished).md";
    EXPECT_EQ(fs::exists(trashed), row.trashed);
    // The beginning the kill let through.
    if (row.trashed) {
      EXPECT_TRUE(readFile(trashed).starts_with("---\nid: "));
    }
    if (!row.bodies.empty()) {
      EXPECT_TRUE(store->note(note.id));
    }
  }
}

TEST_F(NoteStoreTest, WindowStatesAKillCutShortAreTheNewestAtTheNextStart) {
  using Step = sim::SimKillPoint::Step;
  const struct {
    const char* what;
    Step step;
    double expectedX;
  } rows[] = {
      {"before the rename", Step::rename, 150},
      {"in the middle of the bytes", Step::write, 100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto store = makeStore();
    const Note note = newNote(*store, "Plan");
    sim().killPoint().arm(sim::SimKillPoint::nth(row.step, 1, "note-windows.json"));
    store->update(note.id, [](Note& n) { n.frame.x = 150; });
    store->flush();
    ASSERT_TRUE(sim().killPoint().killed());
    restart(store);
    EXPECT_EQ(store->windows().at(note.id).frame.x, row.expectedX);
    EXPECT_EQ(store->note(note.id)->frame.x, row.expectedX);
    EXPECT_TRUE(hiddenIn(support()).empty());
    EXPECT_EQ(logLines().size(), 1u);
  }
}

// The three ways a notes folder refuses a save: each is said, retried, and once the folder takes
// the note again the kept copy goes.
class FailingSaveTest;
struct Refusal {
  const char* what;
  std::function<void(FailingSaveTest&)> on;
  std::function<void(FailingSaveTest&)> off;
};

class FailingSaveTest : public NoteStoreTest {
 protected:
  std::vector<Refusal> refusals() {
    return {
        {"the notes folder is a file",
         [](FailingSaveTest& t) {
           fs::remove_all(t.folder());
           t.writeOutside(t.folder(), "not a folder");
         },
         [](FailingSaveTest& t) { fs::remove(t.folder()); }},
        {"no permission",
         [](FailingSaveTest& t) { t.sim().fileSystem().refuse(t.folder(), "Permission denied"); },
         [](FailingSaveTest& t) { t.sim().fileSystem().allow(t.folder()); }},
        {"the disk is full",
         [](FailingSaveTest& t) {
           t.sim().fileSystem().refuse(t.folder(), "No space left on device");
         },
         [](FailingSaveTest& t) { t.sim().fileSystem().allow(t.folder()); }},
    };
  }
  fs::path keptCopy(NoteStore& store, const Uuid& id) {
    return store.unsavedFolder() / (id.string() + ".md");
  }
};

TEST_F(FailingSaveTest, AFailingSaveIsSaidRetriedAndItsKeptCopyGoesOnceItSucceeds) {
  for (const Refusal& refusal : refusals()) {
    SCOPED_TRACE(refusal.what);
    sim().systemLog().clear();
    auto store = makeStore();
    std::vector<Uuid> told;
    store->onSaveStateChanged = [&](const Uuid& id) { told.push_back(id); };
    const Note note = newNote(*store);
    refusal.on(*this);
    type(*store, note.id, "Kept safe");
    sim().scheduler().advance(NoteStore::kSaveDelaySeconds);
    ASSERT_TRUE(store->saveFailure(note.id));
    const std::string reason = *store->saveFailure(note.id);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(told, std::vector<Uuid>{note.id});
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"note save failed: " + (folder() / "Kept safe.md").string() +
                                       ": " + reason});
    EXPECT_EQ(readLeftNote(readFile(keptCopy(*store, note.id)))->body, "Kept safe");

    // Retried, and failing the same way it says nothing new.
    sim().scheduler().advance(NoteStore::kFirstRetrySeconds);
    EXPECT_TRUE(store->saveFailure(note.id));
    EXPECT_EQ(logLines().size(), 1u);
    EXPECT_TRUE(store->hasPendingSave(note.id));

    refusal.off(*this);
    sim().scheduler().advance(2 * NoteStore::kFirstRetrySeconds);
    EXPECT_FALSE(store->saveFailure(note.id));
    EXPECT_EQ(told, (std::vector<Uuid>{note.id, note.id}));
    EXPECT_EQ(bodyOf(folder() / "Kept safe.md"), "Kept safe");
    EXPECT_FALSE(fs::exists(keptCopy(*store, note.id)));
    EXPECT_EQ(logLines().back(), "note saved again: " + (folder() / "Kept safe.md").string());
    EXPECT_FALSE(store->hasPendingSave(note.id));
    store->remove(note.id);
  }
}

TEST_F(FailingSaveTest, RetriesComeLessOftenButNeverStop) {
  auto store = makeStore();
  const Note note = newNote(*store);
  sim().fileSystem().refuse(folder(), "No space left on device");
  type(*store, note.id, "Waiting");
  sim().scheduler().advance(NoteStore::kSaveDelaySeconds);
  std::vector<double> waits;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const auto pending = sim().scheduler().pending();
    ASSERT_EQ(pending.size(), 1u);
    waits.push_back(pending.front().intervalSeconds);
    sim().scheduler().advanceTo(pending.front().dueSeconds);
  }
  EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 60, 60, 60}));
  // A new edit is saved after the usual delay, not after the next retry's.
  type(*store, note.id, "Waiting longer");
  EXPECT_EQ(sim().scheduler().pending().front().intervalSeconds, NoteStore::kSaveDelaySeconds);
  EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(FailingSaveTest, ANoteStillFailingAtQuitIsOfferedBackAtTheNextStart) {
  for (const Refusal& refusal : refusals()) {
    for (const bool fixedBeforeTheNextStart : {true, false}) {
      SCOPED_TRACE(std::string(refusal.what) + (fixedBeforeTheNextStart ? ", fixed" : ", not yet"));
      fs::remove_all(support());
      sim().systemLog().clear();
      auto store = makeStore();
      const Note note = newNote(*store);
      refusal.on(*this);
      type(*store, note.id, "Kept safe");
      store->flush();
      const std::string reason = *store->saveFailure(note.id);
      EXPECT_EQ(logLines().back(), "note not saved (" + reason + "), kept for the next start in " +
                                       keptCopy(*store, note.id).string());
      store.reset();

      if (fixedBeforeTheNextStart) refusal.off(*this);
      sim().systemLog().clear();
      store = makeStore();
      ASSERT_TRUE(store->note(note.id));
      EXPECT_EQ(store->note(note.id)->text, "Kept safe");
      EXPECT_TRUE(store->note(note.id)->isOpen);
      EXPECT_EQ(logLines().front(), "note an earlier run could not save offered back from " +
                                        keptCopy(*store, note.id).string());
      EXPECT_EQ(fs::exists(keptCopy(*store, note.id)), !fixedBeforeTheNextStart);
      EXPECT_EQ(!store->saveFailure(note.id), fixedBeforeTheNextStart);
      if (fixedBeforeTheNextStart) {
        EXPECT_EQ(bodyOf(folder() / "Kept safe.md"), "Kept safe");
        store->remove(note.id);
      } else {
        refusal.off(*this);
        store->remove(note.id);
        EXPECT_FALSE(fs::exists(keptCopy(*store, note.id)));
      }
    }
  }
}

TEST_F(FailingSaveTest, WithTheWholeDiskFullTheLogSaysTheTextCouldNotBeKept) {
  auto store = makeStore();
  const Note note = newNote(*store);
  sim().fileSystem().refuse(sim().locations().homeFolder(), "No space left on device");
  type(*store, note.id, "Nowhere to go");
  store->flush();
  const fs::path kept = keptCopy(*store, note.id);
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "note save failed: " + (folder() / "Nowhere to go.md").string() +
                                ": No space left on device",
                            "note could not be kept for the next start either: " + kept.string() +
                                ": No space left on device",
                            "note not saved (No space left on device) and not kept (No space "
                            "left on device): " +
                                kept.string(),
                        }));
  EXPECT_EQ(store->note(note.id)->text, "Nowhere to go");
}

}  // namespace
}  // namespace moxel
