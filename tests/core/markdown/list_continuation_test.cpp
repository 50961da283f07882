#include "core/markdown/list_continuation.h"

#include <gtest/gtest.h>

namespace moxel {
namespace {

using Kind = ListContinuation::Kind;

struct ListCase {
  const char16_t* lineToCaret;
  Kind kind;
  const char16_t* insertion;
};

TEST(ListContinuationTest, ReturnOnAListLine) {
  const ListCase cases[] = {
      {u"- some text", Kind::continueList, u"\n- "},
      {u"  * some text", Kind::continueList, u"\n  * "},
      {u"+ [x] some text", Kind::continueList, u"\n+ [ ] "},
      {u"- [ ] open", Kind::continueList, u"\n- [ ] "},
      {u"9) some text", Kind::continueList, u"\n10) "},
      {u"3.   some text", Kind::continueList, u"\n4. "},
      {u"007. some text", Kind::continueList, u"\n8. "},
      {u"\t12. x", Kind::continueList, u"\n\t13. "},
      // Twenty digits do not read as a 64-bit integer: the list starts again.
      {u"12345678901234567890) x", Kind::continueList, u"\n1) "},
      // The largest 64-bit integer has no successor: the list starts again rather than wrap.
      {u"9223372036854775807. x", Kind::continueList, u"\n1. "},
      {u"9223372036854775806. x", Kind::continueList, u"\n9223372036854775807. "},
      // Arabic-Indic digits match the digit class but are no integer.
      {u"\u0663. x", Kind::continueList, u"\n1. "},
      // The box alone is the content of a plain bullet.
      {u"- [ ]", Kind::continueList, u"\n- "},
      {u"- ", Kind::endList, u""},
      {u"- [ ] ", Kind::endList, u""},
      {u"  1.  \t", Kind::endList, u""},
      {u"-word", Kind::newline, u""},
      {u"plain text", Kind::newline, u""},
      {u"", Kind::newline, u""},
  };
  for (const ListCase& c : cases) {
    const ListContinuation result = continueList(c.lineToCaret);
    EXPECT_EQ(result.kind, c.kind) << std::u16string(c.lineToCaret).size();
    EXPECT_EQ(result.insertion, c.insertion) << std::u16string(c.lineToCaret).size();
  }
}

}  // namespace
}  // namespace moxel
