// Calendar readings of instants in a zone, which name capture files.
#include <gtest/gtest.h>

#include "core/date.h"

namespace moxel {
namespace {

TEST(CivilTime, RoundTripsThroughAZoneOffset) {
  using namespace std::chrono;
  const CivilTime civil{2026, 3, 1, 0, 5, 9, 0};
  for (auto offset : {seconds{0}, seconds{3600}, seconds{-5 * 3600}, seconds{19800}}) {
    const Date at = dateFromCivil(civil, offset);
    EXPECT_EQ(civilTime(at, offset), civil) << offset.count();
  }
  // One hour ahead of UTC, midnight local is 23:00 the day before in UTC.
  EXPECT_EQ(civilTime(dateFromCivil(civil, hours{1}), seconds{0}),
            (CivilTime{2026, 2, 28, 23, 5, 9, 0}));
}

}  // namespace
}  // namespace moxel
