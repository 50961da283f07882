// The twelve passes run in a fixed order over one per-character style table: a later pass wins
// over an earlier one on what both set, and a pass may read what an earlier one left (bold keeps
// a heading's size, code is a step smaller than the font it sits in). Matching goes through the
// text's regular expressions, whose multi-line anchors and line ends are the ones the patterns
// were written for.
#include "core/markdown/markdown_styler.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/text/regex.h"

namespace moxel {
namespace {

// What one UTF-16 unit carries while the passes run; links are indices into a side table so
// the table stays small and cheap to copy.
struct CharStyle {
  float size = 14;
  MarkdownWeight weight = MarkdownWeight::regular;
  bool monospace = false;
  MarkdownColor color = MarkdownColor::text;
  bool strikethrough = false;
  bool codeBackground = false;
  double obliqueness = 0;
  std::int32_t link = -1;
};

enum Pass { heading, quote, bullet, task, rule, bold, italic, strike, code, link, image, bareURL };

constexpr std::array<std::string_view, 12> patternTexts = {
    "^(#{1,3}[ \\t]+)(.+)$",
    "^(>[ \\t]?)(.*)$",
    "^[ \\t]*([-*+]|\\d+[.)])[ \\t]+",
    "^([ \\t]*[-*+][ \\t]+\\[([ xX])\\])[ \\t]+(.*)$",
    "^[ \\t]*(?:-{3,}|\\*{3,})[ \\t]*$",
    "(\\*\\*|__)(?=\\S)(.+?)(?<=\\S)(\\1)",
    "(?<![*\\w])([*_])(?=[^\\s*_])([^*_\\n]+?)(?<=\\S)(\\1)(?![*\\w])",
    "(~~)(?=\\S)(.+?)(?<=\\S)(~~)",
    "(`)([^`\\n]+)(`)",
    "(\\[)([^\\]\\n]+)(\\]\\(([^)\\s]+)\\))",
    "!\\[[^\\]\\n]*\\]\\(([^)\\n]+)\\)",
    "(?<![(\\[<])\\bhttps?://[^\\s)>\\]]+",
};

struct Span {
  std::int32_t start = -1;
  std::int32_t end = -1;
  bool present() const { return start >= 0 && end > start; }
};

// The table being styled covers the text from `offset` on.
struct Table {
  std::vector<CharStyle>& chars;
  std::int32_t offset;
  std::vector<std::u16string>& links;

  template <typename F>
  void each(Span span, F&& f) {
    if (!span.present()) return;
    for (std::int32_t i = span.start; i < span.end; ++i) f(chars[i - offset]);
  }
  void dim(Span span) {
    each(span, [](CharStyle& c) { c.color = MarkdownColor::mark; });
  }
  void setFont(Span span, float size, MarkdownWeight weight, bool monospace = false) {
    each(span, [&](CharStyle& c) {
      c.size = size;
      c.weight = weight;
      c.monospace = monospace;
    });
  }
};

// Compiling the twelve patterns costs far more than styling a note with them, and stylers are
// made for every window and every look at a note's pictures, so each pattern is compiled once
// for the process. A compiled pattern never changes and any number of scanners, on any thread,
// share it; each styler keeps scanners of its own.
const std::vector<Regex>& compiledPatterns() {
  static const std::vector<Regex> compiled = [] {
    std::vector<Regex> patterns;
    patterns.reserve(patternTexts.size());
    for (const std::string_view text : patternTexts) {
      std::optional<Regex> pattern = Regex::compile(text, {.anchorsMatchLines = true});
      if (!pattern) throw std::logic_error("markdown pattern does not compile");
      patterns.push_back(std::move(*pattern));
    }
    return patterns;
  }();
  return compiled;
}

}  // namespace

struct MarkdownStyler::Patterns {
  std::array<std::unique_ptr<RegexScanner>, 12> matchers;
  std::unique_ptr<RegexScanner> plainImage;  // image targets, outside any region

  Patterns() {
    const std::vector<Regex>& compiled = compiledPatterns();
    for (std::size_t i = 0; i < compiled.size(); ++i)
      matchers[i] = std::make_unique<RegexScanner>(compiled[i]);
    plainImage = std::make_unique<RegexScanner>(compiled[image]);
  }

  // Points every scanner at `source` without copying it.
  void attach(std::u16string_view source) {
    for (auto& m : matchers) m->reset(source);
    plainImage->reset(source);
  }
};

namespace {

Span group(const RegexScanner& m, std::size_t n) {
  const std::optional<Utf16Range> range = m.group(n);
  if (!range) return {};
  return {static_cast<std::int32_t>(range->location), static_cast<std::int32_t>(range->end())};
}

template <typename F>
void eachMatch(RegexScanner& m, std::int32_t from, std::int32_t to, F&& f) {
  m.region(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  while (m.findNext()) f(m);
}

std::u16string_view slice(std::u16string_view text, Span span) {
  return text.substr(static_cast<std::size_t>(span.start),
                     static_cast<std::size_t>(span.end - span.start));
}

void runPasses(std::array<std::unique_ptr<RegexScanner>, 12>& matchers, std::u16string_view text,
               Table& t, std::int32_t from, std::int32_t to) {
  eachMatch(*matchers[heading], from, to, [&](RegexScanner& m) {
    const Span marks = group(m, 1);
    const auto hashes = std::count(text.begin() + marks.start, text.begin() + marks.end, u'#');
    const float size = hashes == 1 ? 20.0f : hashes == 2 ? 17.0f : 15.5f;
    t.setFont(group(m, 2), size, MarkdownWeight::semibold);
    t.dim(marks);
  });
  eachMatch(*matchers[quote], from, to, [&](RegexScanner& m) {
    t.each(group(m, 2), [](CharStyle& c) {
      c.color = MarkdownColor::muted;
      c.obliqueness = 0.12;
    });
    t.dim(group(m, 1));
  });
  eachMatch(*matchers[bullet], from, to, [&](RegexScanner& m) {
    const Span marker = group(m, 1);
    t.each(marker, [](CharStyle& c) { c.color = MarkdownColor::muted; });
    t.setFont(marker, 14, MarkdownWeight::semibold);
  });
  eachMatch(*matchers[task], from, to, [&](RegexScanner& m) {
    const Span marker = group(m, 1);
    const bool ticked = text[static_cast<std::size_t>(group(m, 2).start)] != u' ';
    t.each(marker,
           [&](CharStyle& c) { c.color = ticked ? MarkdownColor::accent : MarkdownColor::muted; });
    t.setFont(marker, 14, MarkdownWeight::medium);
    if (ticked) {
      t.each(group(m, 3), [](CharStyle& c) {
        c.color = MarkdownColor::muted;
        c.strikethrough = true;
      });
    }
  });
  eachMatch(*matchers[rule], from, to, [&](RegexScanner& m) { t.dim(group(m, 0)); });
  eachMatch(*matchers[bold], from, to, [&](RegexScanner& m) {
    // Emboldening keeps each run's size, so bold inside a heading stays heading-sized.
    t.each(group(m, 2), [](CharStyle& c) {
      c.weight = MarkdownWeight::semibold;
      c.monospace = false;
    });
    t.dim(group(m, 1));
    t.dim(group(m, 3));
  });
  eachMatch(*matchers[italic], from, to, [&](RegexScanner& m) {
    t.each(group(m, 2), [](CharStyle& c) { c.obliqueness = 0.14; });
    t.dim(group(m, 1));
    t.dim(group(m, 3));
  });
  eachMatch(*matchers[strike], from, to, [&](RegexScanner& m) {
    t.each(group(m, 2), [](CharStyle& c) { c.strikethrough = true; });
    t.dim(group(m, 1));
    t.dim(group(m, 3));
  });
  eachMatch(*matchers[code], from, to, [&](RegexScanner& m) {
    const Span body = group(m, 2);
    const float size = t.chars[static_cast<std::size_t>(body.start - t.offset)].size - 1.5f;
    t.each(body, [&](CharStyle& c) {
      c.size = size;
      c.weight = MarkdownWeight::regular;
      c.monospace = true;
      c.codeBackground = true;
    });
    t.dim(group(m, 1));
    t.dim(group(m, 3));
  });
  eachMatch(*matchers[link], from, to, [&](RegexScanner& m) {
    const std::u16string_view target = slice(text, group(m, 4));
    if (isLinkableAddress(target)) {
      const auto id = static_cast<std::int32_t>(t.links.size());
      t.links.emplace_back(target);
      t.each(group(m, 2), [&](CharStyle& c) { c.link = id; });
    }
    t.dim(group(m, 1));
    t.dim(group(m, 3));
  });
  eachMatch(*matchers[image], from, to, [&](RegexScanner& m) {
    t.each(group(m, 0), [](CharStyle& c) {
      c.link = -1;
      c.size = 9;
      c.weight = MarkdownWeight::regular;
      c.monospace = false;
      c.color = MarkdownColor::faintMark;
    });
  });
  eachMatch(*matchers[bareURL], from, to, [&](RegexScanner& m) {
    const Span whole = group(m, 0);
    const std::u16string_view target = slice(text, whole);
    if (!isLinkableAddress(target)) return;
    const auto id = static_cast<std::int32_t>(t.links.size());
    t.links.emplace_back(target);
    t.each(whole, [&](CharStyle& c) { c.link = id; });
  });
}

std::string ascii(const std::u16string& s) {
  return std::string(s.begin(), s.end());  // linkable addresses are ASCII only
}

bool sameStyle(const CharStyle& a, const CharStyle& b, const std::vector<std::u16string>& links) {
  if (a.size != b.size || a.weight != b.weight || a.monospace != b.monospace ||
      a.color != b.color || a.strikethrough != b.strikethrough ||
      a.codeBackground != b.codeBackground || a.obliqueness != b.obliqueness)
    return false;
  if (a.link == b.link) return true;
  if (a.link < 0 || b.link < 0) return false;
  return links[static_cast<std::size_t>(a.link)] == links[static_cast<std::size_t>(b.link)];
}

MarkdownAttributes attributesOf(const CharStyle& c, const std::vector<std::u16string>& links) {
  MarkdownAttributes a;
  a.font = {c.size, c.weight, c.monospace};
  a.color = c.color;
  a.obliqueness = c.obliqueness;
  a.strikethrough = c.strikethrough;
  a.codeBackground = c.codeBackground;
  if (c.link >= 0) a.link = ascii(links[static_cast<std::size_t>(c.link)]);
  return a;
}

// Runs of the table, placed at `offset` in the text.
std::vector<MarkdownRun> runsOf(const std::vector<CharStyle>& chars, std::int32_t offset,
                                const std::vector<std::u16string>& links) {
  std::vector<MarkdownRun> runs;
  std::size_t i = 0;
  while (i < chars.size()) {
    std::size_t j = i + 1;
    while (j < chars.size() && sameStyle(chars[i], chars[j], links)) ++j;
    runs.push_back({offset + static_cast<std::int32_t>(i), static_cast<std::int32_t>(j - i),
                    attributesOf(chars[i], links)});
    i = j;
  }
  return runs;
}

std::int32_t lineStart(std::u16string_view text, std::int32_t pos) {
  while (pos > 0 && text[static_cast<std::size_t>(pos - 1)] != u'\n') --pos;
  return pos;
}

std::int32_t lineEnd(std::u16string_view text, std::int32_t pos) {
  const auto n = static_cast<std::int32_t>(text.size());
  while (pos < n && text[static_cast<std::size_t>(pos)] != u'\n') ++pos;
  return pos;
}

}  // namespace

MarkdownStyler::MarkdownStyler() : patterns_(std::make_unique<Patterns>()) {}
MarkdownStyler::~MarkdownStyler() = default;

std::vector<MarkdownRun> MarkdownStyler::style(std::u16string_view text) {
  const auto n = static_cast<std::int32_t>(text.size());
  std::vector<CharStyle> chars(text.size());
  std::vector<std::u16string> links;
  Table table{chars, 0, links};
  patterns_->attach(text);
  runPasses(patterns_->matchers, text, table, 0, n);
  return runsOf(chars, 0, links);
}

TextEdit MarkdownStyler::touchedLines(std::u16string_view text, TextEdit edit) {
  const auto n = static_cast<std::int32_t>(text.size());
  const std::int32_t delta = edit.newLength - edit.oldLength;
  const std::int32_t from = lineStart(text, std::clamp(edit.location, 0, n));
  const std::int32_t to = lineEnd(text, std::clamp(edit.location + edit.newLength, 0, n));
  return {from, to - delta - from, to - from};
}

std::vector<MarkdownRun> MarkdownStyler::styleLines(std::u16string_view text, std::int32_t from,
                                                    std::int32_t to) {
  const auto n = static_cast<std::int32_t>(text.size());
  from = std::clamp(from, 0, n);
  to = std::clamp(to, from, n);
  std::vector<CharStyle> chars(static_cast<std::size_t>(to - from));
  std::vector<std::u16string> links;
  Table table{chars, from, links};
  patterns_->attach(text);
  runPasses(patterns_->matchers, text, table, from, to);
  return runsOf(chars, from, links);
}

TextEdit MarkdownStyler::restyle(std::u16string_view text, std::vector<MarkdownRun>& runs,
                                 TextEdit edit) {
  const TextEdit lines = touchedLines(text, edit);
  const std::int32_t delta = edit.newLength - edit.oldLength;
  const std::int32_t from = lines.location;
  const std::int32_t to = lines.location + lines.newLength;
  const std::int32_t oldTo = to - delta;

  // The old runs overlapping [from, oldTo), or holding it when it is empty, give way to the
  // new ones; a run cut by either edge keeps its outer part.
  const auto firstIndex = static_cast<std::size_t>(
      std::partition_point(runs.begin(), runs.end(),
                           [&](const MarkdownRun& r) { return r.start + r.length <= from; }) -
      runs.begin());
  std::size_t lastIndex = firstIndex;
  while (lastIndex < runs.size() && runs[lastIndex].start < oldTo) ++lastIndex;
  std::vector<MarkdownRun> middle;
  if (lastIndex > firstIndex && runs[firstIndex].start < from) {
    const MarkdownRun& r = runs[firstIndex];
    middle.push_back({r.start, from - r.start, r.attributes});
  }
  const std::vector<MarkdownRun> fresh = styleLines(text, from, to);
  middle.insert(middle.end(), fresh.begin(), fresh.end());
  if (lastIndex > firstIndex) {
    const MarkdownRun& r = runs[lastIndex - 1];
    if (r.start + r.length > oldTo)
      middle.push_back({oldTo + delta, r.start + r.length - oldTo, r.attributes});
  }
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(firstIndex),
             runs.begin() + static_cast<std::ptrdiff_t>(lastIndex));
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(firstIndex), middle.begin(), middle.end());
  for (std::size_t i = firstIndex + middle.size(); i < runs.size(); ++i) runs[i].start += delta;

  // Neighbours at both seams may have become equal.
  const std::size_t lo = firstIndex > 0 ? firstIndex - 1 : 0;
  const std::size_t hi = std::min(runs.size(), firstIndex + middle.size() + 1);
  std::size_t write = lo;
  for (std::size_t read = lo; read < hi; ++read) {
    if (runs[read].length == 0) continue;
    if (write > lo && runs[write - 1].attributes == runs[read].attributes) {
      runs[write - 1].length += runs[read].length;
      continue;
    }
    if (write != read) runs[write] = std::move(runs[read]);
    ++write;
  }
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(write),
             runs.begin() + static_cast<std::ptrdiff_t>(hi));
  return lines;
}

std::vector<std::u16string> MarkdownStyler::imageTargets(std::u16string_view text) {
  std::vector<std::u16string> targets;
  patterns_->attach(text);
  eachMatch(*patterns_->plainImage, 0, static_cast<std::int32_t>(text.size()),
            [&](RegexScanner& m) { targets.emplace_back(slice(text, group(m, 1))); });
  return targets;
}

std::vector<MarkdownStyler::PlacedTarget> MarkdownStyler::imageTargets(std::u16string_view text,
                                                                       std::int32_t from,
                                                                       std::int32_t to) {
  std::vector<PlacedTarget> targets;
  const auto n = static_cast<std::int32_t>(text.size());
  from = std::clamp(from, 0, n);
  to = std::clamp(to, from, n);
  patterns_->attach(text);
  eachMatch(*patterns_->plainImage, from, to, [&](RegexScanner& m) {
    targets.push_back({group(m, 0).start, std::u16string(slice(text, group(m, 1)))});
  });
  return targets;
}

bool isLinkableAddress(std::u16string_view target) {
  if (target.empty()) return false;
  auto hex = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  for (std::size_t i = 0; i < target.size(); ++i) {
    const char16_t c = target[i];
    if (c <= u' ' || c >= 0x7f) return false;
    switch (c) {
      case u'"':
      case u'<':
      case u'>':
      case u'\\':
      case u'^':
      case u'`':
      case u'{':
      case u'|':
      case u'}':
        return false;
      case u'%':
        if (i + 2 >= target.size()) return false;
        if (!hex(target[i + 1]) || !hex(target[i + 2])) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace moxel
