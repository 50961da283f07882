// The simulated preferences must survive a relaunch with every value's type intact, keep the
// domains apart, and never lose or trip over a damaged file.
#include "platform/sim/desktop/sim_user_defaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/without_file_privileges.h"

namespace moxel::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct RecordingLog : SystemLog {
  void write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

std::string contentsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

nlohmann::json jsonOf(const std::string& text) {
  return nlohmann::json::parse(text);
}

void writeFile(const fs::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SimUserDefaultsTest : public ::testing::Test {
 protected:
  SimUserDefaultsTest() {
    std::string pattern = (fs::temp_directory_path() / "moxel-defaults-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    file_ = folder_ / "defaults.json";
  }
  ~SimUserDefaultsTest() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }

  fs::path folder_;
  fs::path file_;
  RecordingLog log_;
};

TEST_F(SimUserDefaultsTest, EveryTypeComesBackFromTheFileAsItWasSet) {
  const std::vector<std::pair<std::string, DefaultsValue>> rows = {
      {"yes", true},
      {"no", false},
      {"zero", 0.0},
      {"one", 1.0},  // must stay a number, not turn into true
      {"fraction", -2.125},
      {"tiny", 5e-324},
      {"huge", std::numeric_limits<double>::max()},
      {"infinite", -std::numeric_limits<double>::infinity()},
      {"empty text", std::string()},
      {"text", std::string("Screenshot 2026-03-01 at 00.05.09")},
      {"unicode", std::string("Gr\xC3\xBC\xC3\x9F \xE2\x86\x92 \xF0\x9F\x93\xB7")},
      {"not utf-8", std::string("caf\xE9 \xFF\xFE")},
      {"quotes", std::string("a \"quoted\" \\ back\nslash\t")},
      {"empty list", std::vector<std::string>{}},
      {"list", std::vector<std::string>{"/Users/anna/Desktop", "", "\xC0\x80"}},
      {"no data", DefaultsData{}},
      {"one byte", DefaultsData{0xFF}},
      {"two bytes", DefaultsData{0x00, 0x01}},
      {"three bytes", DefaultsData{0xFB, 0xEF, 0xBE}},
      {"epoch", Date{}},
      {"date", Date{1'772'323'509'123'456us}},
      {"before 1970", Date{-86'400'000'001us}},
  };
  {
    SimUserDefaults writer(file_, log_);
    for (const auto& [key, value] : rows) writer.set(key, value);
  }
  SimUserDefaults reader(file_, log_);
  for (const auto& [key, value] : rows) {
    EXPECT_EQ(reader.value(key), value) << key;
  }
  EXPECT_EQ(reader.boolean("yes"), true);
  EXPECT_EQ(reader.number("yes"), std::nullopt);
  EXPECT_EQ(reader.boolean("one"), std::nullopt);
  EXPECT_EQ(reader.text("one byte"), std::nullopt);
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(SimUserDefaultsTest, NotANumberSurvivesTheFile) {
  SimUserDefaults(file_, log_).set("odd", std::numeric_limits<double>::quiet_NaN());
  const auto number = SimUserDefaults(file_, log_).number("odd");
  ASSERT_TRUE(number.has_value());
  EXPECT_TRUE(std::isnan(*number));
}

TEST_F(SimUserDefaultsTest, DomainsAreKeptApart) {
  {
    SimUserDefaults defaults(file_, log_);
    defaults.set("location", std::string("/Users/anna/Desktop"), UserDefaults::kScreenCapture);
    defaults.set("location", std::string("/Users/anna/Pictures"));
    defaults.set("type", std::string("png"), UserDefaults::kScreenCapture);
    defaults.set("other", true, "com.example.elsewhere");
    defaults.remove("type");  // not in this domain: nothing happens
    defaults.remove("location", UserDefaults::kScreenCapture);
  }
  SimUserDefaults defaults(file_, log_);
  EXPECT_EQ(defaults.text("location"), "/Users/anna/Pictures");
  EXPECT_EQ(defaults.text("location", UserDefaults::kScreenCapture), std::nullopt);
  EXPECT_EQ(defaults.text("type", UserDefaults::kScreenCapture), "png");
  EXPECT_EQ(defaults.boolean("other", "com.example.elsewhere"), true);
  EXPECT_EQ(defaults.boolean("other"), std::nullopt);
}

TEST_F(SimUserDefaultsTest, RemovedValuesStayRemovedAfterARelaunch) {
  {
    SimUserDefaults defaults(file_, log_);
    defaults.set("kept", 3.0);
    defaults.set("gone", 4.0);
    defaults.set("gone", 5.0);
    defaults.remove("gone");
    defaults.remove("never set");
  }
  SimUserDefaults defaults(file_, log_);
  EXPECT_EQ(defaults.number("kept"), 3.0);
  EXPECT_EQ(defaults.value("gone"), std::nullopt);
}

TEST_F(SimUserDefaultsTest, AMissingFileIsAFirstLaunchAndWrittenOnlyOnAChange) {
  SimUserDefaults defaults(file_, log_);
  EXPECT_EQ(defaults.value("anything"), std::nullopt);
  defaults.remove("anything");
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_TRUE(log_.lines.empty());

  // The folder itself may not exist yet on a fresh home.
  SimUserDefaults nested(folder_ / "Library" / "Preferences" / "defaults.json", log_);
  nested.set("flag", true);
  EXPECT_EQ(SimUserDefaults(nested.file(), log_).boolean("flag"), true);
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(SimUserDefaultsTest, ADamagedFileIsMovedAsideOnceAndNeverOverwritten) {
  const std::vector<std::string> damaged = {
      "{\"com.moxel.dazuvu\": {\"a\": ",  // cut off mid-write
      "",
      "[1, 2, 3]",
      "null",
      "\"just text\"",
      std::string("\x89PNG\r\n\x1A\n\0\0", 10),
  };
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    log_.lines.clear();
    writeFile(file_, damaged[i]);

    SimUserDefaults defaults(file_, log_);
    EXPECT_EQ(defaults.value("a"), std::nullopt);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(log_.lines[0].rfind("[MoxelCursor] ", 0), 0u) << log_.lines[0];

    // Each damaged copy keeps its own name: the earlier ones are not replaced.
    const auto aside = folder_ / ("defaults.json.corrupt-" + std::to_string(i + 1));
    EXPECT_NE(log_.lines[0].find(aside.string()), std::string::npos) << log_.lines[0];
    EXPECT_EQ(contentsOf(aside), damaged[i]);

    defaults.set("a", true);
    EXPECT_EQ(SimUserDefaults(file_, log_).boolean("a"), true);
    EXPECT_EQ(contentsOf(aside), damaged[i]);
    EXPECT_EQ(log_.lines.size(), 1u);
  }
  EXPECT_EQ(namesIn(folder_).size(), damaged.size() + 1);
}

TEST_F(SimUserDefaultsTest, AFileThatCannotBeReadIsSetAsideToo) {
  fs::create_directories(file_ / "inside");
  SimUserDefaults defaults(file_, log_);
  EXPECT_EQ(log_.lines.size(), 1u);
  EXPECT_TRUE(fs::is_directory(folder_ / "defaults.json.corrupt-1" / "inside"));
  defaults.set("a", 1.0);
  EXPECT_EQ(SimUserDefaults(file_, log_).number("a"), 1.0);
}

TEST_F(SimUserDefaultsTest, ValuesOfAnUnexpectedShapeAreSkippedAndTheRestIsRead) {
  writeFile(file_, R"({
    "com.moxel.dazuvu": {
      "good flag": {"type": "boolean", "value": true},
      "good date": {"type": "date", "value": 1772323509000000},
      "good data": {"type": "data", "value": "AAH/"},
      "good list": {"type": "texts", "value": ["a", {"base64": "/w=="}]},
      "flag as number": {"type": "boolean", "value": 1},
      "number as text": {"type": "number", "value": "12"},
      "bad base64": {"type": "data", "value": "AAH"},
      "loose base64 bits": {"type": "data", "value": "AB=="},
      "fractional date": {"type": "date", "value": 1.5},
      "date out of range": {"type": "date", "value": 18446744073709551615},
      "list with a number": {"type": "texts", "value": ["a", 2]},
      "unknown type": {"type": "colour", "value": "red"},
      "no type": {"value": true},
      "bare": true
    },
    "com.apple.screencapture": "not a domain",
    "com.example.other": {"name": {"type": "text", "value": "kept"}}
  })");
  SimUserDefaults defaults(file_, log_);
  EXPECT_EQ(defaults.boolean("good flag"), true);
  EXPECT_EQ(defaults.date("good date"), Date{1'772'323'509'000'000us});
  EXPECT_EQ(defaults.data("good data"), (DefaultsData{0x00, 0x01, 0xFF}));
  EXPECT_EQ(defaults.texts("good list"), (std::vector<std::string>{"a", "\xFF"}));
  EXPECT_EQ(defaults.text("name", "com.example.other"), "kept");
  for (const char* key :
       {"flag as number", "number as text", "bad base64", "loose base64 bits", "fractional date",
        "date out of range", "list with a number", "unknown type", "no type", "bare"}) {
    EXPECT_EQ(defaults.value(key), std::nullopt) << key;
  }
  // A readable file is not set aside for the values it could not give.
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"defaults.json"});
  EXPECT_EQ(log_.lines.size(), 1u);
}

// The file is shared with other programs: what this system cannot read it writes back as it
// was, and the log says which entries those are.
TEST_F(SimUserDefaultsTest, EntriesItCannotReadAreWrittenBackUnchanged) {
  const std::string kept = R"({
    "com.apple.screencapture": {
      "location": {"type": "text", "value": "/Users/anna/Shots"},
      "show-thumbnail": {"type": "boolean", "value": 1},
      "style": {"type": "colour", "value": {"r": 1, "g": [0.5, null]}}
    },
    "com.example.other": ["not", "a", "domain"]
  })";
  writeFile(file_, kept);
  ::chmod(file_.c_str(), 0644);
  {
    SimUserDefaults defaults(file_, log_);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_THAT(log_.lines[0],
                ::testing::HasSubstr("skipped 3 unreadable value(s) in " + file_.string() +
                                     " (com.apple.screencapture: show-thumbnail, "
                                     "com.apple.screencapture: style, com.example.other)"));
    EXPECT_EQ(defaults.value("show-thumbnail", UserDefaults::kScreenCapture), std::nullopt);
    defaults.set("mine", true);
    defaults.set("location", std::string("/Users/anna/Elsewhere"), UserDefaults::kScreenCapture);
  }
  const auto written = jsonOf(contentsOf(file_));
  const auto original = jsonOf(kept);
  EXPECT_EQ(written["com.apple.screencapture"]["show-thumbnail"],
            original["com.apple.screencapture"]["show-thumbnail"]);
  EXPECT_EQ(written["com.apple.screencapture"]["style"],
            original["com.apple.screencapture"]["style"]);
  EXPECT_EQ(written["com.example.other"], original["com.example.other"]);
  SimUserDefaults reread(file_, log_);
  EXPECT_EQ(reread.text("location", UserDefaults::kScreenCapture), "/Users/anna/Elsewhere");
  EXPECT_EQ(reread.boolean("mine"), true);

  // Its owner's permissions survive the rewrite.
  struct stat info {};
  ASSERT_EQ(::stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);

  // A value of ours set under a kept name replaces it; removing one removes it.
  reread.set("show-thumbnail", false, UserDefaults::kScreenCapture);
  reread.remove("style", UserDefaults::kScreenCapture);
  const auto after = jsonOf(contentsOf(file_));
  EXPECT_EQ(after["com.apple.screencapture"]["show-thumbnail"]["value"], false);
  EXPECT_FALSE(after["com.apple.screencapture"].contains("style"));
}

// Any JSON is read: a number past the range of a double is one value that cannot be used, not
// a damaged file. What nobody changed is written back as the bytes it was, usable or not.
TEST_F(SimUserDefaultsTest, ValuesNobodyChangedAreWrittenBackByteForByte) {
  const std::vector<std::string> asWritten = {
      R"("past a double": {"type": "number", "value": 1e400})",
      R"("long date": {"type":"date","value":99999999999999999999999})",
      R"("long number": {"type": "number", "value": 99999999999999999999999})",
      R"("escaped": {"type": "text", "value": "caf\u00e9 \ud83d\ude00"})",
      R"("deep": [[[[[[[[[[1e400]]]]]]]]]])",
  };
  std::string text = "{\"com.moxel.dazuvu\": {";
  for (std::size_t i = 0; i + 1 < asWritten.size(); ++i) text += (i ? ",\n  " : "") + asWritten[i];
  text += "},\n " + asWritten.back() + ", \"com.example.other\": {\"mine\": 1e999}}";
  writeFile(file_, text);
  {
    SimUserDefaults defaults(file_, log_);
    ASSERT_EQ(log_.lines.size(), 1u) << text;
    EXPECT_THAT(log_.lines[0],
                ::testing::HasSubstr("skipped 4 unreadable value(s) in " + file_.string() +
                                     " (com.example.other: mine, com.moxel.dazuvu: long date, "
                                     "com.moxel.dazuvu: past a double, deep)"));
    EXPECT_EQ(defaults.value("past a double"), std::nullopt);
    EXPECT_EQ(defaults.number("long number"), 1e23);
    EXPECT_EQ(defaults.text("escaped"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    // The same value set again changes nothing; another value is ours to write.
    defaults.set("long number", 1e23);
    defaults.set("mine", true);
  }
  const std::string written = contentsOf(file_);
  for (const std::string& entry : asWritten) EXPECT_THAT(written, ::testing::HasSubstr(entry));
  EXPECT_THAT(written, ::testing::HasSubstr(R"("mine": 1e999)"));
  EXPECT_THAT(written, ::testing::HasSubstr("\"mine\": {\n      \"type\": \"boolean\""));
  EXPECT_EQ(fs::exists(folder_ / "defaults.json.corrupt-1"), false);

  // A value changed is written as ours; the rest stay as they were.
  SimUserDefaults(file_, log_).set("long number", 2.0);
  const std::string changed = contentsOf(file_);
  EXPECT_THAT(changed, ::testing::Not(::testing::HasSubstr(asWritten[2])));
  EXPECT_THAT(changed, ::testing::HasSubstr(asWritten[3]));
  EXPECT_EQ(SimUserDefaults(file_, log_).number("long number"), 2.0);
}

// What breaks the grammar anywhere, however deep, still makes the file one that is not JSON.
TEST_F(SimUserDefaultsTest, TextThatIsNoJsonIsStillSetAside) {
  const std::string rows[] = {
      R"({"d": {"k": 1e400})",
      R"({"d": {"k": 01}})",
      R"({"d": {"k": "\ud83d"}})",
      "{\"d\": {\"k\": \"\xC0\xAF\"}}",
      R"({"d": [1,]})",
      std::string(100000, '[') + std::string(99999, ']'),
      R"({"d": {}} x)",
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_EQ(readDefaultsFile(text).problem, "not JSON");
  }
  EXPECT_TRUE(readDefaultsFile(std::string(100000, '[') + std::string(100000, ']'))
                  .problem.starts_with("not an object"));
  EXPECT_TRUE(readDefaultsFile("\xEF\xBB\xBF{\"d\": {}}").contents.has_value());
}

// A file that is fine but not ours to read stays where it is, and nothing is written over it.
TEST_F(SimUserDefaultsTest, AFileItMayNotReadIsLeftInPlaceAndTheAppRunsFromMemory) {
  const std::string text = R"({"com.moxel.dazuvu": {"a": {"type": "boolean", "value": true}}})";
  writeFile(file_, text);
  ::chmod(folder_.c_str(), 0755);
  ::chmod(file_.c_str(), 0);
  {
    WithoutFilePrivileges asAUser;
    SimUserDefaults defaults(file_, log_);
    defaults.set("b", true);
    EXPECT_EQ(defaults.boolean("b"), true);
  }
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_EQ(log_.lines[0], "[MoxelCursor] user defaults: cannot read " + file_.string() +
                               " (Permission denied); running from memory, changes are not saved");
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"defaults.json"});
  EXPECT_EQ(contentsOf(file_), text);
}

// A writer stopped before its rename leaves a temporary file; the next start clears it away.
TEST_F(SimUserDefaultsTest, StaleTemporaryFilesAreRemovedAtLoad) {
  writeFile(folder_ / "defaults.json.tmp-a1B2c3", "{\"half\": ");
  writeFile(folder_ / "defaults.json.tmp-notours", "keep");
  writeFile(folder_ / "other.json.tmp-a1B2c3", "keep");
  SimUserDefaults defaults(file_, log_);
  EXPECT_EQ(namesIn(folder_),
            (std::vector<std::string>{"defaults.json.tmp-notours", "other.json.tmp-a1B2c3"}));
}

TEST_F(SimUserDefaultsTest, WritesLeaveNoTemporaryFileBehind) {
  SimUserDefaults defaults(file_, log_);
  for (int i = 0; i < 5; ++i) defaults.set("count", double(i));
  defaults.remove("count");
  defaults.set("last", true);
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"defaults.json"});
}

TEST_F(SimUserDefaultsTest, AFailedWriteKeepsTheValueInMemoryAndCleansUp) {
  SimUserDefaults defaults(file_, log_);
  // Something else took the file's name: the rename over it fails.
  fs::create_directories(file_ / "occupied");
  defaults.set("a", true);
  defaults.set("b", true);
  EXPECT_EQ(defaults.boolean("a"), true);
  EXPECT_EQ(log_.lines.size(), 1u) << "one line for a run of failures";
  EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"defaults.json"});

  // Setting the same value again is not skipped while it has not reached the disk.
  fs::remove_all(file_);
  defaults.set("a", true);
  SimUserDefaults reread(file_, log_);
  EXPECT_EQ(reread.boolean("a"), true);
  EXPECT_EQ(reread.boolean("b"), true);
}

TEST_F(SimUserDefaultsTest, ReloadSeesWhatAnotherProgramWrote) {
  SimUserDefaults ours(file_, log_);
  ours.set("mine", true);
  SimUserDefaults screenshotTool(file_, log_);
  screenshotTool.set("location", std::string("/Users/anna/Shots"), UserDefaults::kScreenCapture);

  EXPECT_EQ(ours.text("location", UserDefaults::kScreenCapture), std::nullopt);
  ours.reload();
  EXPECT_EQ(ours.text("location", UserDefaults::kScreenCapture), "/Users/anna/Shots");
  EXPECT_EQ(ours.boolean("mine"), true);
}

}  // namespace
}  // namespace moxel::sim
