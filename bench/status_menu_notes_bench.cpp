// Opening the status menu with 2,000 notes, as the user waits on it: the notes folder is read
// afresh and the "Recent Notes" submenu is made with every note's title, place and relative
// date. The aim is under 20 ms per opening, the folder's refresh alone staying under 20 ms too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "capabilities/notes/notes_capability.h"
#include "core/notes/note_file.h"
#include "platform/sim/sim_platform.h"
#include "summary_reporter.h"

namespace moxel {
namespace {

constexpr int kNotes = 2000;
constexpr double kAimMilliseconds = 20;

// First lines as people write them: headings, list items, emphasis, long lines cut to a title.
std::string firstLine(int i) {
  switch (i % 5) {
    case 0:
      return "# Meeting notes " + std::to_string(i);
    case 1:
      return "- [x] **call** the _plumber_ about the kitchen sink, number " + std::to_string(i);
    case 2:
      return "1. A rather long first line that goes on well past the forty-eight characters a "
             "title keeps " +
             std::to_string(i);
    case 3:
      return "> quoted thought " + std::to_string(i);
    default:
      return "plain words " + std::to_string(i);
  }
}

struct Desk {
  Desk() : sim(sim::makePlatform()) {
    folder = sim->locations().homeFolder() / "Documents" / "Moxel Notes";
    std::filesystem::create_directories(folder);
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int i = 0; i < kNotes; ++i) {
      Note note;
      note.id = sim->random().uuid();
      note.text = firstLine(i) + "\n\n" + std::string(600, 'x');
      if (i % 3 == 1) {
        note.origin.kind = NoteOrigin::Kind::app;
        note.origin.appName = "TextEdit";
        note.origin.bundleID = "com.apple.TextEdit";
        note.origin.windowTitle = "Draft " + std::to_string(i);
      }
      const auto path = folder / ("Note " + std::to_string(i) + ".md");
      std::ofstream(path) << NoteFile::render(note);
      // Edited over the last months, so the menu says many different relative dates.
      std::filesystem::last_write_time(path, now - std::chrono::minutes(97 * i));
    }
    capability = std::make_unique<NotesCapability>(sim->platform());
    capability->activate({});
  }
  ~Desk() { capability->deactivate(); }
  std::unique_ptr<sim::SimPlatform> sim;
  std::filesystem::path folder;
  std::unique_ptr<NotesCapability> capability;
};

// What the notes put into the status menu each time it opens: the refresh and the submenu.
void BM_OpenStatusMenu(benchmark::State& state) {
  Desk desk;
  std::size_t items = 0;
  for (auto _ : state) {
    const MenuItems menu = desk.capability->menuItems();
    items = menu.empty() ? 0 : menu.front()->submenu.size();
    benchmark::DoNotOptimize(items);
  }
  state.counters["submenu items"] = double(items);
}
BENCHMARK(BM_OpenStatusMenu)->Unit(benchmark::kMillisecond);

void BM_StoreRefresh(benchmark::State& state) {
  Desk desk;
  for (auto _ : state) desk.capability->notes()->store().refresh({});
  state.counters["notes"] = double(desk.capability->notes()->store().notes().size());
}
BENCHMARK(BM_StoreRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moxel

int main(int argc, char** argv) {
  moxel::bench::SummaryReporter reporter;
  if (!moxel::bench::runBenchmarks(argc, argv, reporter)) return 1;
  std::printf("\n%d notes, processor time:\n", moxel::kNotes);
  if (const auto* f = reporter.find("BM_OpenStatusMenu"))
    moxel::bench::printAgainstAim("opening the status menu", f->cpuMilliseconds,
                                  moxel::kAimMilliseconds);
  if (const auto* f = reporter.find("BM_StoreRefresh"))
    moxel::bench::printAgainstAim("the store's refresh alone", f->cpuMilliseconds,
                                  moxel::kAimMilliseconds);
  return 0;
}
