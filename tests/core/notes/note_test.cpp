// A note's title, blank test and file stem, and a place's label and detail, as tables.
#include "core/notes/note.h"

#include <gtest/gtest.h>

#include <string>

#include "core/notes/keyed_note.h"

namespace moxel {
namespace {

Note noteWith(std::string text) {
  Note note;
  note.text = std::move(text);
  return note;
}

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct TitleCase {
  std::string text;
  std::string title;
  std::string stem;
};

TEST(NoteTest, TitleAndStemFollowTheFirstLine) {
  const std::string fortyEight = repeated("abcdefgh", 6);
  const std::string fortyNine = fortyEight + "z";
  const TitleCase cases[] = {
      {" \t\n\r\n  \n", "Empty note", "Untitled"},
      {"", "Empty note", "Untitled"},
      {"## Heading\nmore", "Heading", "Heading"},
      {"- [x] done thing", "done thing", "done thing"},
      {"* [ ] open", "open", "open"},
      {"12) twelfth", "twelfth", "twelfth"},
      {"3. third", "third", "third"},
      {">quoted", "quoted", "quoted"},
      {"> - bullet", "- bullet", "- bullet"},
      {"#tag", "#tag", "#tag"},
      {"snake_case_words", "snakecasewords", "snakecasewords"},
      {"**bold** `code` ~~gone~~", "bold code gone", "bold code gone"},
      {"***", "***", "***"},
      {"___", "___", "___"},
      // A rule says nothing: a header that never closes, or a rule above the first words, gives
      // its place to the text below it.
      {"---\nid: 0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6\nno closing rule",
       "id: 0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6", "id 0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6"},
      {"---\r\n\r\n# Trip plan\r\n", "Trip plan", "Trip plan"},
      {" - - -\n***\n_ _ _\nwords", "words", "words"},
      {"---\n\n", "---", "---"},
      {"--\nshort dash", "--", "--"},
      {"\n\n   \n  first  \nsecond", "first", "first"},
      {fortyEight, fortyEight, fortyEight},
      {fortyNine, repeated("abcdefgh", 5) + "abcdefg…", repeated("abcdefgh", 5) + "abcdefg"},
      {"Re: a/b\\c", "Re: a/b\\c", "Re a-b-c"},
      {"...hidden", "...hidden", "hidden"},
      {"....", "....", "Untitled"},
      // Files of other programs end their lines in their own ways; a title holds no line end.
      {"one\r\ntwo", "one", "one"},
      {"\r\n\r\n  Trip plan\r\n- tickets\r\n", "Trip plan", "Trip plan"},
      {"classic\rmac", "classic", "classic"},
      {"\u2028first\u2029second", "first", "first"},
      {"next\u0085line", "next", "next"},
      {"\f\vpage", "page", "page"},
      {"٣. Arabic-Indic digit marker", "Arabic-Indic digit marker", "Arabic-Indic digit marker"},
      {"\u3000ideographic space\u3000", "ideographic space", "ideographic space"},
      // Faults: control and format characters never reach a file name.
      {std::string("nul\0here", 8), std::string("nul\0here", 8), "nul-here"},
      {"evil\u202Etxt.exe", "evil\u202Etxt.exe", "evil-txt.exe"},
      {"family 👨‍👩‍👧 ok", "family 👨‍👩‍👧 ok",
       "family 👨‍👩‍👧 ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Note note = noteWith(c.text);
    EXPECT_EQ(note.title(), c.title);
    EXPECT_EQ(note.fileStem(), c.stem);
  }
}

TEST(NoteTest, TitlesCountCharactersAsPeopleSeeThem) {
  // 48 family emoji are 48 characters, far more than 48 code points.
  const std::string families = repeated("👨‍👩‍👧", 48);
  EXPECT_EQ(noteWith(families).title(), families);
  EXPECT_EQ(noteWith(families + "x").title(), repeated("👨‍👩‍👧", 47) + "…");
}

TEST(NoteTest, AStemStaysWithinTwoHundredBytesOnACharacterBoundary) {
  // Each character: "e" with eight combining marks, 17 bytes.
  const std::string heavy = "e" + repeated("\u0301", 8);
  const std::string stem = noteWith(repeated(heavy, 40)).fileStem();
  EXPECT_LE(stem.size(), kMaxFileStemBytes);
  EXPECT_EQ(stem, repeated(heavy, 11));
}

TEST(NoteTest, BlankMeansOnlyWhiteSpaceAndLineBreaks) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},        {" \t\n\r\v\f", true}, {"\u0085\u2028\u2029\u00A0", true},
      {"\u200B", false}, {".", false},          {" x ", false},
  };
  for (const auto& [text, blank] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(noteWith(text).isBlank(), blank);
  }
}

struct PlaceCase {
  NoteOrigin origin;
  std::string label;
  std::string detail;
};

TEST(NoteTest, ALabelAndDetailNameThePlace) {
  using K = NoteOrigin::Kind;
  const PlaceCase cases[] = {
      {{K::desktop, "Finder", std::nullopt, std::nullopt, std::nullopt}, "Desktop", "Desktop"},
      {{K::app, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "App", "App"},
      {{K::app, "TextEdit", "com.apple.TextEdit", "notes.txt", "file:///Users/a/My%20notes.txt"},
       "My notes.txt",
       "TextEdit\nnotes.txt\nfile:///Users/a/My%20notes.txt"},
      {{K::app, "", std::nullopt, "", std::nullopt}, "", ""},
      {{K::web, "Safari", std::nullopt, "Page", "https://www.example.com/a"},
       "example.com",
       "Safari\nPage\nhttps://www.example.com/a"},
      {{K::web, std::nullopt, std::nullopt, std::nullopt, "https://sub.www.example.com"},
       "sub.www.example.com",
       "https://sub.www.example.com"},
      {{K::web, std::nullopt, std::nullopt, std::nullopt, "file:///tmp/page.html"},
       "page.html",
       "file:///tmp/page.html"},
      {{K::web, "Chrome", std::nullopt, std::nullopt, "not an address"},
       "Chrome",
       "Chrome\nnot an address"},
      {{K::web, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "Web", "Web"},
      {{K::desktop, std::nullopt, std::nullopt, std::nullopt, ""}, "Desktop", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.origin.label(), c.label);
    EXPECT_EQ(c.origin.detail(), c.detail);
  }
}

TEST(NoteTest, KindsHaveExactlyThreeRawValues) {
  EXPECT_EQ(kindFromRawValue("desktop"), NoteOrigin::Kind::desktop);
  EXPECT_EQ(kindFromRawValue("app"), NoteOrigin::Kind::app);
  EXPECT_EQ(kindFromRawValue("web"), NoteOrigin::Kind::web);
  EXPECT_EQ(kindFromRawValue("Web"), std::nullopt);
  EXPECT_EQ(kindFromRawValue(""), std::nullopt);
  EXPECT_EQ(rawValue(NoteOrigin::Kind::app), "app");
}

TEST(NoteTest, AKeyedNoteNeedsEveryField) {
  const std::string good =
      R"({"id":"0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6","text":"hi","createdAt":"2025-03-01T10:00:00Z",)"
      R"("updatedAt":"2025-03-02T11:30:00Z","origin":{"kind":"app","appName":"Mail","extra":1},)"
      R"("frame":[[10,20],[392,312]],"isOpen":true,"unknown":[1]})";
  const auto note = decodeKeyedNote(good);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->id.string(), "0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6");
  EXPECT_EQ(note->text, "hi");
  EXPECT_EQ(note->origin.kind, NoteOrigin::Kind::app);
  EXPECT_EQ(note->origin.appName, "Mail");
  EXPECT_EQ(note->origin.bundleID, std::nullopt);
  EXPECT_EQ(note->frame, (Rect{10, 20, 392, 312}));
  EXPECT_TRUE(note->isOpen);

  const std::pair<std::string, std::string> broken[] = {
      {R"("kind":"app")", R"("kind":"application")"},
      {R"("isOpen":true)", R"("isOpen":1)"},
      {R"(,"text":"hi")", ""},
      {R"("createdAt":"2025-03-01T10:00:00Z")", R"("createdAt":"yesterday")"},
      {R"([[10,20],[392,312]])", R"([10,20,392,312])"},
      {R"("appName":"Mail")", R"("appName":7)"},
  };
  for (const auto& [from, to] : broken) {
    SCOPED_TRACE(to);
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    EXPECT_FALSE(decodeKeyedNote(text));
  }
  EXPECT_FALSE(decodeKeyedNote("[]"));
  EXPECT_FALSE(decodeKeyedNote("{"));
}

}  // namespace
}  // namespace moxel
