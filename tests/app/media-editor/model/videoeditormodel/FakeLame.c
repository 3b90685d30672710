/* A stand-in libmp3lame.so.0: the entries FFmpeg's codec library binds when
   it loads, so media still open, and none of the float and tag entries the
   editor's MP3 export needs. Nothing here is ever called by the export. */
#define STUB(name) \
  int name(void) { return -1; }
STUB(lame_close)
STUB(lame_encode_buffer)
STUB(lame_encode_buffer_float)
STUB(lame_encode_buffer_int)
STUB(lame_encode_flush)
STUB(lame_get_encoder_delay)
STUB(lame_get_framesize)
STUB(lame_init)
STUB(lame_init_params)
STUB(lame_set_VBR)
STUB(lame_set_VBR_mean_bitrate_kbps)
STUB(lame_set_VBR_quality)
STUB(lame_set_bWriteVbrTag)
STUB(lame_set_brate)
STUB(lame_set_disable_reservoir)
STUB(lame_set_in_samplerate)
STUB(lame_set_lowpassfreq)
STUB(lame_set_mode)
STUB(lame_set_num_channels)
STUB(lame_set_out_samplerate)
STUB(lame_set_quality)
