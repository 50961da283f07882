// Refreshing a notes folder of 2,000 notes, as each opening of the status menu does: the aim is
// under 20 ms, reading only the files that changed since the last refresh. Measured beside it:
// the same refresh after one file changed, and a first reading of the whole folder.
#include <benchmark/benchmark.h>

#include <fstream>

#include "capabilities/notes/note_store.h"
#include "core/notes/note_file.h"
#include "platform/sim/sim_platform.h"

namespace moxel {
namespace {

constexpr int kNotes = 2000;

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

BENCHMARK_MAIN();
