// Decoding goes through libavformat's own file reading: a movie read back is one this platform
// wrote or salvaged, or a file that turns out to be no movie, which every step answers as absent.
#include "platform/sim/media/ffmpeg_movie_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sim/media/ffmpeg_owners.h"

namespace moxel::sim {

namespace {

namespace fs = std::filesystem;

InputPtr openMovie(const fs::path& movie) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, movie.c_str(), nullptr, nullptr) < 0) return nullptr;
  InputPtr input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
  return input;
}

// The movie's colours are BT.709 in video range; the poster's are full-range RGB.
void readAsBt709(SwsContext* sws) {
  int* inverse = nullptr;
  int* table = nullptr;
  int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(sws, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                               &saturation) < 0) {
    return;
  }
  sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 0, table, 1, brightness,
                           contrast, saturation);
}

}  // namespace

std::optional<double> readMovieDuration(const fs::path& movie) {
  const auto input = openMovie(movie);
  if (!input) return std::nullopt;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index >= 0) {
    const AVStream* stream = input->streams[index];
    if (stream->duration > 0) return double(stream->duration) * av_q2d(stream->time_base);
  }
  if (input->duration > 0) return double(input->duration) / AV_TIME_BASE;
  return std::nullopt;
}

std::optional<MoviePoster> readMovieFrame(const fs::path& movie, double atSeconds, int maxSide) {
  const auto input = openMovie(movie);
  if (!input || maxSide <= 0) return std::nullopt;
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) return std::nullopt;
  const AVStream* stream = input->streams[index];
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    return std::nullopt;
  }
  const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  const std::int64_t target =
      start + std::llround(std::max(0.0, atSeconds) / av_q2d(stream->time_base));
  av_seek_frame(input.get(), index, target, AVSEEK_FLAG_BACKWARD);

  PacketPtr packet(av_packet_alloc());
  FramePtr decoded(av_frame_alloc());
  FramePtr chosen(av_frame_alloc());
  if (!packet || !decoded || !chosen) return std::nullopt;
  bool have = false;
  const auto receive = [&]() {
    // The last frame at or before the time is the one shown then; the first one is taken when
    // none lies before it.
    while (avcodec_receive_frame(decoder.get(), decoded.get()) >= 0) {
      const std::int64_t pts =
          decoded->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : decoded->best_effort_timestamp;
      if (!have || pts <= target) {
        av_frame_unref(chosen.get());
        av_frame_move_ref(chosen.get(), decoded.get());
        have = true;
      }
      av_frame_unref(decoded.get());
      if (pts >= target) return true;
    }
    return false;
  };
  bool done = false;
  while (!done && av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
      done = receive();
    }
    av_packet_unref(packet.get());
  }
  if (!done) {
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
  }
  if (!have) return std::nullopt;

  const double fit = std::min(1.0, double(maxSide) / std::max(chosen->width, chosen->height));
  const int width = std::max(1, static_cast<int>(std::lround(chosen->width * fit)));
  const int height = std::max(1, static_cast<int>(std::lround(chosen->height * fit)));
  SwsPtr scaler(sws_getContext(chosen->width, chosen->height,
                               static_cast<AVPixelFormat>(chosen->format), width, height,
                               AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!scaler) return std::nullopt;
  readAsBt709(scaler.get());
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(pixels.data())};
  const int strides[1] = {width * 4};
  sws_scale(scaler.get(), chosen->data, chosen->linesize, 0, chosen->height, planes, strides);
  for (auto& pixel : pixels) pixel |= 0xFF000000u;
  const double shownAt =
      double((chosen->best_effort_timestamp == AV_NOPTS_VALUE ? start
                                                              : chosen->best_effort_timestamp) -
             start) *
      av_q2d(stream->time_base);
  return MoviePoster{Image(width, height, std::move(pixels)), shownAt};
}

}  // namespace moxel::sim
