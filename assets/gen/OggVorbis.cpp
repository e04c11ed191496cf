// The one Ogg Vorbis encoder: the music generator and the tests' sound
// files both come through here.
#include "OggVorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace gen {

std::vector<uint8_t> encodeOggVorbis(const std::vector<float>& interleaved, const OggVorbisSettings& settings) {
    std::vector<uint8_t> file;
    const int channels = settings.channels;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // The channel test comes first because the frame count below divides by channels. A refused
    // setup still needs its vorbis_info cleared.
    if (channels < 1 || vorbis_encode_init_vbr(&vi, channels, settings.rate, settings.quality) != 0) {
        vorbis_info_clear(&vi);
        return file;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const auto& [tag, value] : settings.tags) vorbis_comment_add_tag(&vc, tag.c_str(), value.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, settings.serial);

    // A page points into memory owned by the stream state, so its bytes are copied out before the
    // next libogg call.
    auto writePage = [&](const ogg_page& og) {
        file.insert(file.end(), og.header, og.header + og.header_len);
        file.insert(file.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comments, codebooks;
    // Vorbis requires these three packets first and in this order. The flush after them closes the
    // page, so audio starts on a new one.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    while (ogg_stream_flush(&os, &og) != 0) writePage(og);

    auto drain = [&] {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) writePage(og);
            }
        }
    };
    // Whole frames are counted; leftover samples of an incomplete frame are dropped.
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    const size_t feed =
        settings.feedFrames > 0 ? static_cast<size_t>(settings.feedFrames) : std::max<size_t>(frames, 1);
    for (size_t pos = 0; pos < frames; pos += feed) {
        // The last piece may be shorter: 2500 frames fed by 1024 go in as 1024, 1024 and 452.
        const int n = static_cast<int>(std::min(feed, frames - pos));
        float** buf = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) buf[c][i] = interleaved[(pos + i) * channels + c];
        }
        vorbis_analysis_wrote(&vd, n);
        drain();
    }
    // Zero frames tells the encoder that the input has ended; the drain after it collects the
    // remaining blocks, and the last packet carries the end-of-stream mark.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og) != 0) writePage(og);

    ogg_stream_clear(&os);
    // The block and the analysis state refer to vi, so vi is cleared last.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return file;
}

}  // namespace gen
