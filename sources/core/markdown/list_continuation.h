// What Return does on a list line of a note: the next item's marker, or the end of the list
// when the item is empty. A pure rule over the line's text up to the caret.
#pragma once

#include <string>
#include <string_view>

namespace moxel {

struct ListContinuation {
  enum class Kind {
    newline,       // not a list item: an ordinary line break
    endList,       // an empty item: the line's start up to the caret is removed, nothing inserted
    continueList,  // `insertion` (a line break, the indent and the next marker) goes in at the
                   // caret
  };
  Kind kind = Kind::newline;
  std::u16string insertion{};
  friend bool operator==(const ListContinuation&, const ListContinuation&) = default;
};

// `lineToCaret` is the caret's line from its start up to the caret.
ListContinuation continueList(std::u16string_view lineToCaret);

}  // namespace moxel
