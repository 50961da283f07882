// The run command's transcript: every line the system or the player writes, led by the virtual
// time it was written at, in seconds from the start of the run. The system log writes into it
// as into any stream, so its lines get their time without knowing of it.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace moxel::cli {

class Transcript final : private std::streambuf, public std::ostream {
 public:
  // Complete lines go to `out`, led by the time.
  explicit Transcript(std::ostream& destination);
  ~Transcript() override;

  // The seconds to show; 0 until set, for lines written before the clock exists.
  void setClock(std::function<double()> secondsSinceStart) {
    clock_ = std::move(secondsSinceStart);
  }

 private:
  int overflow(int c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;
  void emitLine();

  std::ostream& out_;
  std::function<double()> clock_;
  std::string pending_;
};

}  // namespace moxel::cli
