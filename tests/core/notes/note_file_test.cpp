// The note file written and read back: a round trip over hostile texts and places, and a table
// of headers written by hand or by other programs.
#include "core/notes/note_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/notes/internet_date.h"

namespace moxel {
namespace {

using namespace std::string_literals;

const Uuid kId = *Uuid::parse("0f8e2c4a-1b2c-4d3e-8f90-a1b2c3d4e5f6");

Date date(std::string_view text) {
  return *parseInternetDateTime(text);
}

TEST(NoteFileTest, RendersTheHeaderThenTheTextVerbatim) {
  Note note;
  note.id = kId;
  note.createdAt = date("2026-01-05T13:00:00Z") + std::chrono::milliseconds(700);
  note.origin = {NoteOrigin::Kind::web, "Safari", "com.apple.Safari", "",
                 "https://example.com/a/b?q=\"x\""};
  note.text = "# Title\nbody";
  EXPECT_EQ(NoteFile::render(note),
            "---\n"
            "id: 0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6\n"
            "created: 2026-01-05T13:00:00Z\n"
            "from: \"example.com\"\n"
            "kind: web\n"
            "app: \"Safari\"\n"
            "bundle: \"com.apple.Safari\"\n"
            "url: \"https://example.com/a/b?q=\\\"x\\\"\"\n"
            "---\n"
            "\n"
            "# Title\nbody");
}

// Earlier builds quoted every value; their files read as the ones written now.
TEST(NoteFileTest, FilesWithQuotedIdCreationAndKindReadAsBareOnes) {
  Note note;
  note.id = kId;
  note.createdAt = date("2026-01-05T13:00:32Z");
  note.origin = {NoteOrigin::Kind::app, "TextEdit", "com.apple.TextEdit", "Plan.txt", std::nullopt};
  note.text = "Trip plan\n";
  const std::string earlier =
      "---\n"
      "id: \"0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6\"\n"
      "created: \"2026-01-05T13:00:32Z\"\n"
      "from: \"TextEdit\"\n"
      "kind: \"app\"\n"
      "app: \"TextEdit\"\n"
      "bundle: \"com.apple.TextEdit\"\n"
      "window: \"Plan.txt\"\n"
      "---\n"
      "\n"
      "Trip plan\n";
  const auto now = NoteFile::parse(NoteFile::render(note));
  const auto before = NoteFile::parse(earlier);
  EXPECT_EQ(before.meta.id, kId);
  EXPECT_EQ(before.meta.created, note.createdAt);
  EXPECT_EQ(before.meta, now.meta);
  EXPECT_EQ(before.body, now.body);
  EXPECT_EQ(before.body, note.text);
}

TEST(NoteFileTest, EveryNoteSurvivesARoundTrip) {
  const std::vector<std::string> texts = {
      "",
      "\n\nstarts with line feeds",
      "no final line feed",
      "---\nlooks: like a header\n---\nbody",
      "---",
      "quotes \" and \\ backslashes \\\" and \t tabs",
      "controls \x01\x1f\x7f and NUL \0 inside"s,
      "non-ASCII: ÅÄÖ 日本語 👨‍👩‍👧 \u202E",
      "crlf\r\nlines\r\n",
      "\r\n---\r\n",
  };
  using K = NoteOrigin::Kind;
  const std::vector<NoteOrigin> origins = {
      {},
      {K::app, "", "", "", ""},
      {K::app, "Text \"Edit\"", "com.x\\y", "line one\nid: \"INJECTED\"\n---", "file:///a%20b"},
      {K::web, "Ünïcödé", std::nullopt, "tab\there: colon", "https://h/a/b:c"},
      {K::desktop, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {K::web, std::string("nul\0mid", 7), "\x01", "\r", "\\"},
  };
  std::uint64_t made = 0;
  for (const auto& text : texts) {
    for (const auto& origin : origins) {
      Note note;
      note.id = Uuid::version4(++made, 0);
      note.createdAt = date("1999-12-31T23:59:59Z") + std::chrono::microseconds(999999);
      note.origin = origin;
      note.text = text;
      const auto parsed = NoteFile::parse(NoteFile::render(note));
      SCOPED_TRACE(text + " / " + origin.windowTitle.value_or("-"));
      EXPECT_EQ(parsed.meta.id, note.id);
      EXPECT_EQ(parsed.meta.created, date("1999-12-31T23:59:59Z"));
      NoteOrigin expected = origin;
      if (expected.windowTitle && expected.windowTitle->empty()) expected.windowTitle.reset();
      EXPECT_EQ(parsed.meta.origin, expected);
      EXPECT_EQ(parsed.body, text);
      EXPECT_TRUE(parsed.meta.otherLines.empty());
    }
  }
}

TEST(NoteFileTest, AValueThatIsNotUtf8IsReplacedNotWrittenRaw) {
  Note note;
  note.id = kId;
  note.origin = {NoteOrigin::Kind::app, "bad \xC3 byte", std::nullopt, std::nullopt, std::nullopt};
  const std::string file = NoteFile::render(note);
  EXPECT_NE(file.find("app: \"bad \uFFFD byte\"\n"), std::string::npos);
  EXPECT_EQ(NoteFile::parse(file).meta.origin.appName, "bad \uFFFD byte");
}

// A file whose id another file keeps gets one of its own, and nothing else of it changes.
TEST(NoteFileTest, AnIdIsWrittenIntoTheHeaderAndNowhereElse) {
  const Uuid other = *Uuid::parse("11111111-2222-4333-8444-555555555555");
  const std::string id = kId.string(), to = other.string();
  const struct {
    std::string file;
    std::optional<std::string> written;
  } cases[] = {
      {"---\nid: " + id + "\ncreated: 2026-01-05T13:00:00Z\n---\n\nid: " + id + "\n",
       "---\nid: " + to + "\ncreated: 2026-01-05T13:00:00Z\n---\n\nid: " + id + "\n"},
      {"---\nid: \"" + id + "\"\n---\n\nx", "---\nid: " + to + "\n---\n\nx"},
      {"\xEF\xBB\xBF---\r\n  id :\t" + id + "\r\ntags: [a]\r\n---\r\n\r\nx\r\n",
       "\xEF\xBB\xBF---\r\n  id : " + to + "\r\ntags: [a]\r\n---\r\n\r\nx\r\n"},
      {"---\nid: 0\nid: " + id + "\n---", "---\nid: " + to + "\nid: " + to + "\n---"},
      {"plain text id: " + id, std::nullopt},
      {"---\nkind: app\n---\n\nno id", std::nullopt},
      {"---\nid: " + id + "\nno closing rule", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto written = NoteFile::withId(c.file, other);
    EXPECT_EQ(written, c.written);
    if (!written) continue;
    const auto before = NoteFile::parse(c.file), after = NoteFile::parse(*written);
    EXPECT_EQ(after.meta.id, other);
    EXPECT_EQ(after.meta.origin, before.meta.origin);
    EXPECT_EQ(after.meta.otherLines, before.meta.otherLines);
    EXPECT_EQ(after.body, before.body);
  }
}

struct HeaderCase {
  std::string file;
  std::optional<std::string> id;
  NoteOrigin origin;
  std::string body;
  std::vector<std::string> otherLines = {};
};

TEST(NoteFileTest, ReadsHeadersAsWrittenByHandAndByOtherPrograms) {
  const std::string id = "0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6";
  using K = NoteOrigin::Kind;
  const NoteOrigin desktop;
  const HeaderCase cases[] = {
      {"plain text", std::nullopt, desktop, "plain text"},
      {"---\nid: " + id + "\nno closing rule", std::nullopt, desktop,
       "---\nid: " + id + "\nno closing rule"},
      {"---\nid: " + id + "\n---\n", id, desktop, ""},
      {"---\nid: " + id + "\n---", id, desktop, ""},
      {"---\nid: " + id + "\n---\n\n\ntwo", id, desktop, "\ntwo"},
      {"---\nid: " + id + "\n  ---  \nbody", id, desktop, "body"},
      {"---\nid: not-a-uuid\n---\n\nx", std::nullopt, desktop, "x"},
      {"---\nid: " + id + "\nid: " + id.substr(0, 8) + "\n---\n\nx", std::nullopt, desktop, "x"},
      {"---\nkind: APP\n---\n\nx", std::nullopt, desktop, "x"},
      {"---\nkind: app\napp:\nwindow: \"\"\n---\n\nx",
       std::nullopt,
       {K::app, "", std::nullopt, "", std::nullopt},
       "x"},
      {"---\nkind: web\nurl: https://a.b/c:d\n---\n\nx",
       std::nullopt,
       {K::web, std::nullopt, std::nullopt, std::nullopt, "https://a.b/c:d"},
       "x"},
      {"---\napp: \"unfinished\n---\n\nx",
       std::nullopt,
       {K::desktop, "\"unfinished", std::nullopt, std::nullopt, std::nullopt},
       "x"},
      {"---\napp: \"a\" trailing\n---\n\nx",
       std::nullopt,
       {K::desktop, "\"a\" trailing", std::nullopt, std::nullopt, std::nullopt},
       "x"},
      // Carriage returns and a byte-order mark.
      {"\xEF\xBB\xBF---\r\nid: " + id + "\r\nkind: app\r\n---\r\n\r\nline\r\n",
       id,
       {K::app, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       "line\r\n"},
      {"\xEF\xBB\xBFno header", std::nullopt, desktop, "no header"},
      // A rule that opens a document, not a header: every line stays.
      {"---\nA paragraph without a key\n---\nrest", std::nullopt, desktop,
       "---\nA paragraph without a key\n---\nrest"},
      {"---\n- item: one\n---\n", std::nullopt, desktop, "---\n- item: one\n---\n"},
      {"---\nNote that: spaces in a key\n---\n", std::nullopt, desktop,
       "---\nNote that: spaces in a key\n---\n"},
      {"---\n---\nbody", std::nullopt, desktop, "---\n---\nbody"},
      // Keys of other programs are kept as they were.
      {"---\ntitle: My  note \ntags: [a, b]\nid: " + id + "\ntags: [c]\n---\n\nx",
       id,
       desktop,
       "x",
       {"title: My  note ", "tags: [a, b]", "tags: [c]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto parsed = NoteFile::parse(c.file);
    EXPECT_EQ(parsed.meta.id ? std::optional(parsed.meta.id->string()) : std::nullopt, c.id);
    EXPECT_EQ(parsed.meta.created, std::nullopt);
    EXPECT_EQ(parsed.meta.origin, c.origin);
    EXPECT_EQ(parsed.body, c.body);
    EXPECT_EQ(parsed.meta.otherLines, c.otherLines);
  }
}

TEST(NoteFileTest, UnknownHeaderLinesAreWrittenBack) {
  const std::string file =
      "---\nid: \"0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6\"\ntags: [a, b]\naliases: x\n---\n\nbody";
  const auto parsed = NoteFile::parse(file);
  Note note;
  note.id = *parsed.meta.id;
  note.text = parsed.body;
  const std::string rewritten = NoteFile::render(note, parsed.meta.otherLines);
  EXPECT_NE(rewritten.find("\ntags: [a, b]\naliases: x\n---\n\nbody"), std::string::npos);
  EXPECT_EQ(NoteFile::parse(rewritten).meta.otherLines, parsed.meta.otherLines);
  // Lines that would end the header or add lines are never written.
  const std::string guarded = NoteFile::render(note, {"---", "a: b\nid: x", "c: d\r", "ok: 1"});
  EXPECT_EQ(NoteFile::parse(guarded).meta.otherLines, std::vector<std::string>{"ok: 1"});
}

TEST(NoteFileTest, CreationDatesNeedWholeSecondsAndAZone) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"2026-01-05T13:00:00Z", "2026-01-05T13:00:00Z"},
      {"\"2026-01-05T13:00:00Z\"", "2026-01-05T13:00:00Z"},
      {"2026-01-05T14:30:00+01:30", "2026-01-05T13:00:00Z"},
      {"2026-01-05T13:00:00.5Z", std::nullopt},
      {"2026-01-05T13:00:00", std::nullopt},
      {"2026-02-30T13:00:00Z", std::nullopt},
      {"2026-01-05 13:00:00Z", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    const auto parsed = NoteFile::parse("---\ncreated: " + value + "\n---\n\n");
    EXPECT_EQ(
        parsed.meta.created ? std::optional(internetDateTime(*parsed.meta.created)) : std::nullopt,
        expected);
  }
}

TEST(NoteFileTest, QuotingIsJsonWithTheSolidusAsItStands) {
  EXPECT_EQ(NoteFile::quote("a/b \"c\" \\ \n é"), "\"a/b \\\"c\\\" \\\\ \\n é\"");
  EXPECT_EQ(NoteFile::unquote("\"a\\/b\""), "a/b");
  EXPECT_EQ(NoteFile::unquote("  \"x\""), "  \"x\"");
  EXPECT_EQ(NoteFile::unquote("\"x\" "), "x");
  EXPECT_EQ(NoteFile::unquote("plain"), "plain");
  EXPECT_EQ(NoteFile::unquote("\"[1]"), "\"[1]");
}

}  // namespace
}  // namespace moxel
