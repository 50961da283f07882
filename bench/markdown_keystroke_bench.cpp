// A 1 MB note as the user meets it: opening it, typing one character into it and scrolling
// through it. Each figure times the whole path the user waits on: the key goes through the
// simulated keyboard to the note window, the character goes into the text, the touched lines are
// restyled and laid out, the note's text reaches the store, and the window's pixels are drawn.
// The aims: a keystroke under 2 ms, opening under 100 ms, every scrolled frame within the 8.33 ms
// tick of a 120 Hz display. Beside them, the styler alone, restyling the touched line and the
// whole note.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "capabilities/notes/notes_controller.h"
#include "core/key_codes.h"
#include "core/markdown/markdown_styler.h"
#include "core/text/utf8.h"
#include "platform/sim/sim_platform.h"
#include "summary_reporter.h"

namespace moxel {
namespace {

constexpr double kKeystrokeAimMilliseconds = 2;
constexpr double kOpenAimMilliseconds = 100;
constexpr double kFrameAimMilliseconds = 1000.0 / 120;
constexpr double kScreenHeight = 900;
// A brisk trackpad fling: 120 points a frame, 14,400 points a second on a 120 Hz display.
constexpr double kScrollStep = 120;

std::string megabyteNote() {
  const std::string paragraph =
      "# Heading with **bold** and `code`\n"
      "- a bullet with a [link](https://example.com/page) and *slant*\n"
      "- [x] a ticked task with ~~struck~~ words\n"
      "> a quote that runs on about https://moxel.example/path for a while\n"
      "1. numbered item with plain words that go on and on for some length, long enough that "
      "the line wraps in the note's width\n"
      "![screenshot](attachments/shot-1a2b3c4d.png)\n\n";
  std::string text;
  while (text.size() < 1'000'000) text += paragraph;
  return text;
}

double threadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A notes folder with one 1 MB note in it, on a simulated desktop.
struct Desk {
  Desk()
      : sim(sim::makePlatform()),
        log(sim->platform().fileSystem, sim->platform().clock, sim->locations().homeFolder()),
        notes(sim->platform(), NoteStore::servicesOf(sim->platform()),
              sim->locations().homeFolder() / "Documents" / "Moxel Notes", log) {
    Note note;
    note.id = sim->random().uuid();
    note.text = megabyteNote();
    note.createdAt = note.updatedAt = sim->clock().now();
    note.frame = {300, 200, 392, 312};  // a new note's size
    notes.store().insert(note);
    notes.store().write(note.id);
    id = note.id;
  }
  // Opens the note and draws it, as the menu's item does.
  NoteWindow& open() {
    notes.openNote(id);
    sim->scheduler().advance(0);
    NoteWindow& w = *notes.window(id);
    draw(w);
    return w;
  }
  void draw(NoteWindow& w) {
    benchmark::DoNotOptimize(sim->framebuffer().windowImage(w.window().windowId(), 2));
  }
  Point onScreen(const NoteWindow& w, Point local) const {
    const Rect frame = w.window().frame();
    return {frame.x + local.x, kScreenHeight - frame.maxY() + local.y};
  }

  std::unique_ptr<sim::SimPlatform> sim;
  NoteLog log;
  NotesController notes;
  Uuid id;
};

void BM_OpenNote(benchmark::State& state) {
  Desk desk;
  for (auto _ : state) {
    NoteWindow& w = desk.open();
    state.PauseTiming();
    desk.notes.putAway(w.noteID());
    desk.sim->scheduler().advance(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenNote)->Unit(benchmark::kMillisecond);

void BM_Keystroke(benchmark::State& state) {
  Desk desk;
  NoteWindow& w = desk.open();
  // The caret in the middle of the note, at the end of a line; the first keystroke scrolls there.
  const std::string& text = w.model().text();
  const auto middle = static_cast<std::int32_t>(
      toUtf16(std::string_view(text).substr(0, text.find('\n', text.size() / 2))).size());
  w.editor().textView().setSelection({middle, 0});
  // The user types into a note that has been open a moment: the lines out of view have been
  // measured between frames by then.
  while (!w.allLinesMeasured()) desk.sim->scheduler().advance(NoteTextLines::kMeasureSliceSeconds);
  auto& hands = desk.sim->desktop().input();
  bool insert = true;
  for (auto _ : state) {
    // Typing and deleting one character in turn keeps the note the same size.
    if (insert)
      hands.type("x");
    else
      hands.keyDown(key_code::deleteKey);
    desk.sim->scheduler().advance(0);
    desk.draw(w);
    insert = !insert;
  }
  // The typed characters reach the disk 0.4 s after the last of them.
  desk.sim->scheduler().advance(1);
  state.counters["bytes"] = double(w.model().text().size());
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

// Scrolling through the note in trackpad steps, each step one frame, turning back at either
// end: the slowest frame is what the user sees stutter.
void BM_ScrollFrame(benchmark::State& state) {
  Desk desk;
  NoteWindow& w = desk.open();
  auto& hands = desk.sim->desktop().input();
  const Rect text = w.layout().text;
  // The pointer comes over the note first, which lifts its card: that frame is drawn before.
  hands.moveTo(desk.onScreen(w, {text.x + text.width / 2, text.y + text.height / 2}));
  desk.sim->scheduler().advance(0);
  desk.draw(w);
  double slowest = 0;
  double direction = -1;
  for (auto _ : state) {
    const double before = threadMilliseconds();
    const double offset = w.scrollOffset();
    hands.scroll(0, direction * kScrollStep);
    // One frame of a 120 Hz display, with what falls due in it: the lines out of view are
    // measured a slice a frame while the note is new.
    desk.sim->scheduler().advance(kFrameAimMilliseconds / 1000);
    desk.draw(w);
    slowest = std::max(slowest, threadMilliseconds() - before);
    // At either end the scrolling turns back.
    if (w.scrollOffset() == offset) direction = -direction;
  }
  state.counters["slowest ms"] = slowest;
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond);

std::u16string styledNote() {
  return toUtf16(megabyteNote());
}

void BM_StylerTouchedLine(benchmark::State& state) {
  MarkdownStyler styler;
  std::u16string text = styledNote();
  auto runs = styler.style(text);
  const auto at = static_cast<std::int32_t>(text.size() / 2);
  bool insert = true;
  for (auto _ : state) {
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
}
BENCHMARK(BM_StylerTouchedLine)->Unit(benchmark::kMicrosecond);

void BM_StylerWholeNote(benchmark::State& state) {
  MarkdownStyler styler;
  const std::u16string text = styledNote();
  for (auto _ : state) benchmark::DoNotOptimize(styler.style(text).data());
}
BENCHMARK(BM_StylerWholeNote)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moxel

int main(int argc, char** argv) {
  using moxel::bench::printAgainstAim;
  moxel::bench::SummaryReporter reporter;
  if (!moxel::bench::runBenchmarks(argc, argv, reporter)) return 1;
  std::printf("\nA 1 MB note, processor time:\n");
  if (const auto* f = reporter.find("BM_Keystroke"))
    printAgainstAim("a keystroke, drawn", f->cpuMilliseconds, moxel::kKeystrokeAimMilliseconds);
  if (const auto* f = reporter.find("BM_OpenNote"))
    printAgainstAim("opening the note, drawn", f->cpuMilliseconds, moxel::kOpenAimMilliseconds);
  if (const auto* f = reporter.find("BM_ScrollFrame")) {
    printAgainstAim("a scrolled frame, on average", f->cpuMilliseconds,
                    moxel::kFrameAimMilliseconds);
    printAgainstAim("the slowest scrolled frame", f->counters.at("slowest ms"),
                    moxel::kFrameAimMilliseconds);
  }
  for (const auto& [name, what] : {std::pair{"BM_StylerTouchedLine", "restyling the touched line"},
                                   std::pair{"BM_StylerWholeNote", "restyling the whole note"}}) {
    if (const auto* f = reporter.find(name))
      std::printf("  %-34s %9.3f ms  (beside it: the styler alone)\n", what, f->cpuMilliseconds);
  }
  return 0;
}
