// One keystroke in a 1 MB note: the character goes into the text and the styling is brought up
// to date, restyling only the touched line, beside a restyle of the whole note for comparison.
#include <benchmark/benchmark.h>

#include "core/markdown/markdown_styler.h"

namespace moxel {
namespace {

std::u16string megabyteNote() {
  const std::u16string paragraph =
      u"# Heading with **bold** and `code`\n"
      u"- a bullet with a [link](https://example.com/page) and *slant*\n"
      u"- [x] a ticked task with ~~struck~~ words\n"
      u"> a quote that runs on about https://moxel.example/path for a while\n"
      u"1. numbered item with plain words that go on and on for some length\n"
      u"![screenshot](attachments/shot-1a2b3c4d.png)\n\n";
  std::u16string text;
  while (text.size() * 2 < 1'000'000) text += paragraph;
  return text;
}

void BM_KeystrokeIncremental(benchmark::State& state) {
  MarkdownStyler styler;
  std::u16string text = megabyteNote();
  auto runs = styler.style(text);
  const auto at = static_cast<std::int32_t>(text.size() / 2);
  bool insert = true;
  for (auto _ : state) {
    // Typing and deleting one character in turn keeps the note the same size.
    if (insert) {
      text.insert(static_cast<std::size_t>(at), 1, u'*');
      styler.restyle(text, runs, {at, 0, 1});
    } else {
      text.erase(static_cast<std::size_t>(at), 1);
      styler.restyle(text, runs, {at, 1, 0});
    }
    insert = !insert;
    benchmark::DoNotOptimize(runs.data());
  }
  state.counters["runs"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_KeystrokeIncremental)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeFullRestyle(benchmark::State& state) {
  MarkdownStyler styler;
  std::u16string text = megabyteNote();
  const auto at = text.size() / 2;
  for (auto _ : state) {
    text.insert(at, 1, u'*');
    auto runs = styler.style(text);
    text.erase(at, 1);
    benchmark::DoNotOptimize(runs.data());
  }
}
BENCHMARK(BM_KeystrokeFullRestyle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moxel

BENCHMARK_MAIN();
