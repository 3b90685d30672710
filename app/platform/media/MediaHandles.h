#pragma once
// FFmpeg's handles, each owned by a std::unique_ptr with its one deleter.
// Internal to this room, like MediaLibraries.h.
#include <memory>

#include "app/platform/media/MediaLibraries.h"

namespace Orvanta::media {

// Closes an input opened over bytes in memory, with its own I/O context.
void closeMemoryInput(AVFormatContext* context);
struct InputContextDeleter {
  void operator()(AVFormatContext* context) const {
    if (context && (context->flags & AVFMT_FLAG_CUSTOM_IO)) {
      closeMemoryInput(context);
      return;
    }
    av().avformat_close_input(&context);
  }
};
// An output context owns its AVIOContext, which is closed before the context is freed.
struct OutputContextDeleter {
  void operator()(AVFormatContext* context) const {
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE)) av().avio_closep(&context->pb);
    av().avformat_free_context(context);
  }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { av().avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av().av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av().av_packet_free(&packet); }
};
struct ResamplerDeleter {
  void operator()(SwrContext* context) const { av().swr_free(&context); }
};
struct ScalerDeleter {
  void operator()(SwsContext* context) const { swscale().sws_freeContext(context); }
};
struct DictionaryDeleter {
  void operator()(AVDictionary* dictionary) const { av().av_dict_free(&dictionary); }
};
struct StretcherDeleter {
  void operator()(RubberBandState state) const { rubberBand().rubberband_delete(state); }
};

using InputContext = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Resampler = std::unique_ptr<SwrContext, ResamplerDeleter>;
using Scaler = std::unique_ptr<SwsContext, ScalerDeleter>;
using Stretcher = std::unique_ptr<std::remove_pointer_t<RubberBandState>, StretcherDeleter>;

inline Frame makeFrame() { return Frame(av().av_frame_alloc()); }
inline Packet makePacket() { return Packet(av().av_packet_alloc()); }

}  // namespace Orvanta::media
