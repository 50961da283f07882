// Refreshing a notes folder of 2,000 notes, as each opening of the status menu does: the aim is
// under 20 ms, reading only the files that changed since the last refresh. Measured beside it:
// the same refresh after one file changed, and a first reading of the whole folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "capabilities/notes/note_store.h"
#include "core/notes/note_file.h"
#include "platform/sim/sim_platform.h"
#include "summary_reporter.h"

namespace moxel {
namespace {

constexpr int kNotes = 2000;
// Each opening of the status menu refreshes the folder; the menu must not wait noticeably.
constexpr double kAimMilliseconds = 20;

struct Folder {
  Folder() : sim(sim::makePlatform()) {
    folder = sim->locations().homeFolder() / "Documents" / "Moxel Notes";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kNotes; ++i) {
      Note note;
      note.id = sim->random().uuid();
      note.text = "# Note " + std::to_string(i) + "\n\n" + std::string(600, 'x');
      std::ofstream(folder / ("Note " + std::to_string(i) + ".md")) << NoteFile::render(note);
    }
  }
  std::unique_ptr<sim::SimPlatform> sim;
  std::filesystem::path folder;
};

void BM_RefreshUnchangedFolder(benchmark::State& state) {
  Folder folder;
  NoteStore store(NoteStore::servicesOf(folder.sim->platform()), folder.folder);
  for (auto _ : state) store.refresh({});
  state.counters["notes"] = double(store.notes().size());
}
BENCHMARK(BM_RefreshUnchangedFolder)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterOneEdit(benchmark::State& state) {
  Folder folder;
  NoteStore store(NoteStore::servicesOf(folder.sim->platform()), folder.folder);
  int edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(folder.folder / "Note 7.md") << "edited " << ++edit;
    state.ResumeTiming();
    store.refresh({});
  }
}
BENCHMARK(BM_RefreshAfterOneEdit)->Unit(benchmark::kMillisecond);

// The floor under any refresh: listing the folder with each file's dates and version.
void BM_ListFolder(benchmark::State& state) {
  Folder folder;
  for (auto _ : state) {
    const auto entries = folder.sim->platform().fileSystem.list(folder.folder);
    benchmark::DoNotOptimize(entries->size());
  }
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

void BM_FirstReading(benchmark::State& state) {
  Folder folder;
  for (auto _ : state) {
    NoteStore store(NoteStore::servicesOf(folder.sim->platform()), folder.folder);
    benchmark::DoNotOptimize(store.notes().size());
  }
}
BENCHMARK(BM_FirstReading)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moxel

int main(int argc, char** argv) {
  moxel::bench::SummaryReporter reporter;
  if (!moxel::bench::runBenchmarks(argc, argv, reporter)) return 1;
  const struct {
    const char* name;
    const char* what;
  } lines[] = {
      {"BM_RefreshUnchangedFolder", "refresh of an unchanged folder"},
      {"BM_RefreshAfterOneEdit", "refresh after one file changed"},
  };
  std::printf("\n%d notes, aim: a refresh under %.0f ms\n", moxel::kNotes, moxel::kAimMilliseconds);
  for (const auto& line : lines) {
    const auto* figures = reporter.find(line.name);
    if (!figures) continue;
    std::printf("  %-32s %7.2f ms  (aim %.0f ms: %s)\n", line.what, figures->milliseconds,
                moxel::kAimMilliseconds,
                figures->milliseconds < moxel::kAimMilliseconds ? "met" : "NOT met");
  }
  if (const auto* listing = reporter.find("BM_ListFolder"))
    std::printf("  %-32s %7.2f ms  (beside it: the listing alone)\n", "listing the folder",
                listing->milliseconds);
  if (const auto* first = reporter.find("BM_FirstReading"))
    std::printf("  %-32s %7.2f ms  (beside it: every file read and parsed)\n",
                "first reading of the folder", first->milliseconds);
  return 0;
}
