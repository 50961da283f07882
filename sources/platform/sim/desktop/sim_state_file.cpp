// Written through the standard library rather than the simulated file system: the state is the
// system's, not the application's, and a test's refusals or kill point must not reach it.
#include "platform/sim/desktop/sim_state_file.h"

#include <fstream>
#include <system_error>

namespace moxel::sim {

std::optional<std::string> readStateFile(const std::filesystem::path& file, std::size_t mostBytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(mostBytes, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(std::size_t(in.gcount()));
  return text;
}

void writeStateFile(const std::filesystem::path& file, std::string_view text) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return;
  std::filesystem::path temporary = file;
  temporary += ".writing";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::filesystem::remove(temporary, error);
      return;
    }
  }
  std::filesystem::rename(temporary, file, error);
  if (error) std::filesystem::remove(temporary, error);
}

}  // namespace moxel::sim
