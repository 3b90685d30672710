#pragma once
// FFmpeg, Rubber Band and libheif, opened on the first media operation
// instead of linked: a start of the program loads none of them (nor the
// hundred libraries they need). Only this room's sources include this
// header; nothing of FFmpeg's appears in the room's public headers.
//
// Thread: the tables load once under a static's guard; their functions are
// FFmpeg's, callable from any thread as FFmpeg allows.
// Failures: requireAV() and friends say which library or function is
// missing; av() and the others may be called only after they succeeded.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <libheif/heif.h>
#include <rubberband/rubberband-c.h>

#include <expected>

#include "app/platform/runtime/RuntimeLibrary.h"
#include "app/platform/media/MediaError.h"

// libavformat, libavcodec, libavutil and libswresample: one handle, since
// libavformat needs the other three and dlsym searches its dependencies.
#define ORVANTA_AV_FUNCTIONS(X)      \
  X(av_buffer_alloc)                 \
  X(av_channel_layout_copy)          \
  X(av_channel_layout_default)       \
  X(av_channel_layout_uninit)        \
  X(av_demuxer_iterate)              \
  X(av_dict_free)                    \
  X(av_dict_get)                     \
  X(av_dict_set)                     \
  X(av_dict_set_int)                 \
  X(av_display_matrix_flip)          \
  X(av_display_rotation_get)         \
  X(av_display_rotation_set)         \
  X(av_find_best_stream)             \
  X(av_find_input_format)            \
  X(av_frame_alloc)                  \
  X(av_frame_clone)                  \
  X(av_frame_free)                   \
  X(av_frame_get_buffer)             \
  X(av_frame_make_writable)          \
  X(av_frame_unref)                  \
  X(av_free)                         \
  X(av_get_bytes_per_sample)         \
  X(av_guess_format)                 \
  X(av_guess_frame_rate)             \
  X(av_interleaved_write_frame)      \
  X(av_log_format_line2)             \
  X(av_log_set_callback)             \
  X(av_log_set_level)                \
  X(av_malloc)                       \
  X(av_opt_set)                      \
  X(av_opt_set_int)                  \
  X(av_packet_alloc)                 \
  X(av_packet_free)                  \
  X(av_packet_get_side_data)         \
  X(av_packet_new_side_data)         \
  X(av_packet_ref)                   \
  X(av_packet_rescale_ts)            \
  X(av_packet_unref)                 \
  X(av_pix_fmt_desc_get)             \
  X(av_read_frame)                   \
  X(av_rescale_q)                    \
  X(av_rescale_q_rnd)                \
  X(av_rescale_rnd)                  \
  X(av_sample_fmt_is_planar)         \
  X(av_seek_frame)                   \
  X(av_stream_get_side_data)         \
  X(av_stream_new_side_data)         \
  X(av_strerror)                     \
  X(av_write_trailer)                \
  X(avcodec_alloc_context3)          \
  X(avcodec_find_decoder)            \
  X(avcodec_find_encoder)            \
  X(avcodec_find_encoder_by_name)    \
  X(avcodec_flush_buffers)           \
  X(avcodec_free_context)            \
  X(avcodec_get_name)                \
  X(avcodec_open2)                   \
  X(avcodec_parameters_copy)         \
  X(avcodec_parameters_from_context) \
  X(avcodec_parameters_to_context)   \
  X(avcodec_receive_frame)           \
  X(avcodec_receive_packet)          \
  X(avcodec_send_frame)              \
  X(avcodec_send_packet)             \
  X(avformat_alloc_context)          \
  X(avformat_alloc_output_context2)  \
  X(avformat_close_input)            \
  X(avformat_find_stream_info)       \
  X(avformat_free_context)           \
  X(avformat_new_stream)             \
  X(avformat_open_input)             \
  X(avformat_query_codec)            \
  X(avformat_seek_file)              \
  X(avformat_write_header)           \
  X(avio_alloc_context)              \
  X(avio_closep)                     \
  X(avio_context_free)               \
  X(avio_open2)                      \
  X(swr_alloc_set_opts2)             \
  X(swr_convert)                     \
  X(swr_free)                        \
  X(swr_get_delay)                   \
  X(swr_init)

#define ORVANTA_SWSCALE_FUNCTIONS(X) \
  X(sws_freeContext)                 \
  X(sws_getCachedContext)            \
  X(sws_getCoefficients)             \
  X(sws_scale)                       \
  X(sws_setColorspaceDetails)

#define ORVANTA_RUBBERBAND_FUNCTIONS(X)     \
  X(rubberband_available)                   \
  X(rubberband_delete)                      \
  X(rubberband_get_latency)                 \
  X(rubberband_get_preferred_start_pad)     \
  X(rubberband_get_samples_required)        \
  X(rubberband_get_start_delay)             \
  X(rubberband_new)                         \
  X(rubberband_process)                     \
  X(rubberband_reset)                       \
  X(rubberband_retrieve)                    \
  X(rubberband_set_max_process_size)        \
  X(rubberband_set_pitch_scale)             \
  X(rubberband_set_time_ratio)

#define ORVANTA_HEIF_FUNCTIONS(X)              \
  X(heif_context_alloc)                        \
  X(heif_context_free)                         \
  X(heif_context_get_number_of_top_level_images) \
  X(heif_context_get_primary_image_handle)     \
  X(heif_context_read_from_file)               \
  X(heif_decode_image)                         \
  X(heif_image_get_height)                     \
  X(heif_image_get_plane_readonly)             \
  X(heif_image_get_width)                      \
  X(heif_image_handle_get_height)              \
  X(heif_image_handle_get_width)               \
  X(heif_image_handle_has_alpha_channel)       \
  X(heif_image_handle_release)                 \
  X(heif_image_release)

// FFmpeg marks a few of these deprecated for its next major version; 5.1 is
// the version this room is written for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
namespace Orvanta::media {

struct AVFunctions {
  ORVANTA_AV_FUNCTIONS(ORVANTA_RUNTIME_POINTER)
};
struct SwscaleFunctions {
  ORVANTA_SWSCALE_FUNCTIONS(ORVANTA_RUNTIME_POINTER)
};
struct RubberBandFunctions {
  ORVANTA_RUBBERBAND_FUNCTIONS(ORVANTA_RUNTIME_POINTER)
};
struct HeifFunctions {
  ORVANTA_HEIF_FUNCTIONS(ORVANTA_RUNTIME_POINTER)
};

// Each loads its library on the first call; the error names what is missing.
std::expected<void, MediaError> requireAV();
std::expected<void, MediaError> requireSwscale();
std::expected<void, MediaError> requireRubberBand();
std::expected<void, MediaError> requireHeif();

const AVFunctions& av();
const SwscaleFunctions& swscale();
const RubberBandFunctions& rubberBand();
const HeifFunctions& heif();

// FFmpeg's own text for an error code.
QString ffmpegErrorText(int code);
// The error to hand on for a failed FFmpeg call: cancellation stays
// cancellation, everything else carries FFmpeg's text.
MediaError ffmpegError(int code);

}  // namespace Orvanta::media
#pragma GCC diagnostic pop
