// Key names as scenarios write them, and the table they come from.
#include "core/key_codes.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace moxel {
namespace {

TEST(KeyCodes, KeysAreNamedAsOnTheKeyboard) {
  struct Row {
    std::string_view name;
    std::optional<std::int64_t> code;
  };
  const Row rows[] = {
      {"a", 0},    {"A", 0},      {"4", 21},     {"6", 22},          {"return", 36},
      {"esc", 53}, {"space", 49}, {"left", 123}, {"", std::nullopt}, {"aa", std::nullopt}};
  for (const Row& row : rows) EXPECT_EQ(keyCodeNamed(row.name), row.code) << row.name;
}

// One name per key and one key per name, or a scenario would press a key other than the one
// it names.
TEST(KeyCodes, EveryNameReadsBackAsItsOwnKey) {
  std::set<std::int64_t> codes;
  for (const KeyName& key : keyNames()) {
    EXPECT_EQ(keyCodeNamed(key.name), key.code) << key.name;
    EXPECT_TRUE(codes.insert(key.code).second) << key.name << " shares its code";
  }
}

}  // namespace
}  // namespace moxel
