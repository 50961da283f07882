// What a movie file holds, read back with FFmpeg, so that tests assert on the file a player
// would open rather than on what the writer meant to write.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace moxel::test {

struct MovieFacts {
  std::string codec;
  int profile = 0;
  int pixelFormat = -1;
  int width = 0;
  int height = 0;
  int colourSpace = 0;
  std::vector<std::int64_t> pts;  // sorted: the order frames are shown in
  double timeBase = 0;
};

// A file FFmpeg cannot open gives empty facts; a movie must hold exactly one stream.
inline MovieFacts readMovieFacts(const std::filesystem::path& movie) {
  MovieFacts facts;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, movie.c_str(), nullptr, nullptr) < 0) return facts;
  avformat_find_stream_info(input, nullptr);
  EXPECT_EQ(input->nb_streams, 1u);
  const AVStream* stream = input->streams[0];
  facts.codec = avcodec_get_name(stream->codecpar->codec_id);
  facts.profile = stream->codecpar->profile;
  facts.pixelFormat = stream->codecpar->format;
  facts.width = stream->codecpar->width;
  facts.height = stream->codecpar->height;
  facts.colourSpace = stream->codecpar->color_space;
  facts.timeBase = av_q2d(stream->time_base);
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(input, packet) >= 0) {
    facts.pts.push_back(packet->pts);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&input);
  std::sort(facts.pts.begin(), facts.pts.end());
  return facts;
}

}  // namespace moxel::test
