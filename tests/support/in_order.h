// Checking a transcript for events that must come one after another.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace moxel {

// Success when each event is found in `text` after the one before it; otherwise names the first
// event missing or out of order, followed by the whole text.
inline ::testing::AssertionResult appearInOrder(const std::string& text,
                                                std::initializer_list<const char*> events) {
  std::size_t at = 0;
  for (const char* event : events) {
    const std::size_t found = text.find(event, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "missing, or out of order: " << event << "\n" << text;
    }
    at = found + 1;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace moxel
