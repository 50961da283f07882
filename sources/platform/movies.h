// Movie files: the H.264 QuickTime movies a screen recording leaves, written frame by frame as
// the recording runs, and read back for a poster frame and the length. The encoder, the
// container and the colour conversion are the platform's; the recorder only hands over
// captured frames with the part of each that the movie shows, and the time it was taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"

namespace moxel {

struct MovieFormat {
  int width = 0;   // pixels, even
  int height = 0;  // pixels, even
  int framesPerSecond = 60;
  // Ticks per second of the movie's timestamps.
  int timescale = 600;
  std::int64_t averageBitRate = 0;  // bits per second
};

struct MovieError {
  std::string description;
  friend bool operator==(const MovieError&, const MovieError&) = default;
};

enum class AppendResult {
  appended,
  // The frame's time rounds to the same tick as (or lies before) the previous frame's; the
  // movie keeps the earlier frame and goes on.
  skipped,
  // The encoder or the file gave up; the writer takes no more frames.
  failed,
  // The frames handed over before are still being converted and encoded and the writer holds
  // as many as it takes: this one is dropped, and the next may find room.
  notReady,
};

// One movie being written. Until `finish` succeeds the file lies under a temporary name beside
// its destination, so an interrupted recording never leaves half a movie under the real name.
// The movie is written in pieces of at most two seconds, each on the disk once it is cut, so
// a crash loses at most the last two seconds: what was written is found by `unfinishedMovies`
// at the next start.
class MovieWriter {
 public:
  virtual ~MovieWriter() = default;

  // Cuts `source` (in the frame's pixels from its top-left corner) out of `frame`, scales it to
  // the movie's size and appends it at `presentationSeconds` from the movie's start. The writer
  // may only take the frame and do the work later on threads of its own, holding the frame's
  // pixels until then; a failure on the way is answered by a later append, or by `finish`.
  virtual AppendResult append(const Image& frame, Rect source, double presentationSeconds) = 0;
  // Frames taken, whether or not they are encoded yet.
  virtual std::int64_t framesWritten() const = 0;
  // Why the writer failed, once it has; "disk full" when the disk took no more.
  virtual std::optional<MovieError> failure() const = 0;

  // Encodes what is still held, closes the file and moves it to its destination, which must
  // not exist by then. A writer that failed on the way keeps the pieces that reached the disk
  // whole, as a shorter movie at its destination, and `failure` still says why it is short.
  // Answers the error when no movie is at the destination afterwards: a writer without frames
  // removes its file; a movie that could not be moved into place stays under its temporary
  // name for `unfinishedMovies`. Called at most once.
  virtual std::optional<MovieError> finish() = 0;
  // Drops the movie: nothing is left on disk.
  virtual void cancel() = 0;
  // Destroying a writer that was neither finished nor cancelled leaves what reached the disk,
  // as a crash would.
};

// A frame of a finished movie, for a poster.
struct MoviePoster {
  Image image;
  double atSeconds = 0;
};

// A movie a writer left unfinished in a folder: its file, and the name it was to have.
struct UnfinishedMovie {
  std::filesystem::path file;
  std::filesystem::path destination;
  friend bool operator==(const UnfinishedMovie&, const UnfinishedMovie&) = default;
};

class Movies {
 public:
  virtual ~Movies() = default;

  using WriterResult = std::variant<std::unique_ptr<MovieWriter>, MovieError>;

  // A writer of a new movie at `destination`; an error when the folder cannot take it, the
  // destination exists already or the encoder refuses the format.
  virtual WriterResult makeWriter(const std::filesystem::path& destination,
                                  const MovieFormat& format) = 0;

  // The movies writers left unfinished in `folder`, in the order of their names; the files are
  // hidden, so a listing of the folder does not show them.
  virtual std::vector<UnfinishedMovie> unfinishedMovies(const std::filesystem::path& folder) = 0;
  // Cuts an unfinished movie back to the pieces that were written whole, so that any player
  // opens it, and answers the seconds it holds; absent when no frame of it plays (the file is
  // then left as it was for the caller to remove).
  virtual std::optional<double> salvage(const std::filesystem::path& file) = 0;

  // The movie's length in seconds; absent when the file cannot be read as a movie.
  virtual std::optional<double> duration(const std::filesystem::path& movie) = 0;
  // The frame shown at `atSeconds`, scaled down (aspect kept) to fit `maxSide` pixels each way;
  // absent when there is no such frame or the file is not a movie.
  virtual std::optional<MoviePoster> frame(const std::filesystem::path& movie, double atSeconds,
                                           int maxSide) = 0;
};

}  // namespace moxel
