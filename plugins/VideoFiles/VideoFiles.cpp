// The FFmpeg side of the program's video reading (platform/media/VideoFiles.h).

#include "platform/media/VideoFiles.h"

#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>
#include <mutex>

namespace vorla::VideoFiles {

namespace {

// A damaged file may hold no decodable frame at all; stop reading after this
// many packets rather than scanning a huge file to its end.
constexpr int maxPacketsForPoster = 600;

// FFmpeg's free functions take the address of the pointer so that they can null it; here that is
// the deleter's own parameter, so the unique_ptr is unaffected. With these deleters every early
// return below releases what was acquired so far.
struct FormatDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Damaged files are expected input; FFmpeg's complaints about them are not news.
void quiet() {
    // The log level is global to the process, so setting it once is enough, and call_once keeps
    // that true when several threads read files together.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The display matrix's turn, counter-clockwise degrees; NaN when the stream
// has none.
double displayRotation(AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The matrix is 3 by 3 32-bit integers, so anything under 36 bytes cannot be read as one.
    if (!matrix || size < 9 * sizeof(int32_t))
        return std::nan("");
    return av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
}

// Rounds to the nearest quarter turn and returns 0, 90, 180 or 270; a stream without a matrix
// counts as upright.
int clockwiseRotation(AVStream* stream) {
    const double counterClockwise = displayRotation(stream);
    if (std::isnan(counterClockwise))
        return 0;
    // The sign flips because FFmpeg counts counter-clockwise: -90 becomes 90, while 90 becomes -90
    // and is lifted to 270 below.
    int clockwise = static_cast<int>(std::lround(-counterClockwise / 90.0)) * 90;
    clockwise %= 360;
    if (clockwise < 0)
        clockwise += 360;
    return clockwise;
}

// Seconds: the container's duration, else the stream's; 0 when neither is known.
double durationOf(const AVFormatContext* format, const AVStream* stream) {
    // Container time is in units of 1/AV_TIME_BASE second, so 2500000 is 2.5 s. FFmpeg's marker
    // for an unknown duration is negative, so the test for a positive value rejects it too.
    if (format->duration > 0)
        return double(format->duration) / AV_TIME_BASE;
    if (stream->duration > 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    return 0;
}

// The format context owns the stream, so stream is valid only while format lives. The codec is
// FFmpeg's own static description and is not freed.
struct Opened {
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    AVStream* stream = nullptr;
    const AVCodec* codec = nullptr;
    int rotation = 0;
};

// Fills opened step by step; on false it may be partly filled, and its format member still closes
// the file.
bool open(const char* path, Opened& opened) {
    quiet();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path, nullptr, nullptr) < 0)
        return false;
    // Ownership starts only here, because avformat_open_input frees its context itself when it
    // fails.
    opened.format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return false;
    // Asking for the codec as well limits the choice to streams this FFmpeg build can decode;
    // readStreamFacts passes null and so needs no decoder.
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &opened.codec, 0);
    if (index < 0 || !opened.codec)
        return false;
    opened.stream = raw->streams[index];
    opened.rotation = clockwiseRotation(opened.stream);
    return opened.stream->codecpar->width > 0 && opened.stream->codecpar->height > 0;
}

// A quarter turn swaps the sides: 1920x1080 with rotation 90 or 270 is 1080x1920 upright.
QSize uprightSize(QSize coded, int rotation) {
    return rotation % 180 == 0 ? coded : coded.transposed();
}

QString tag(AVDictionary* dict, const char* key) {
    AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
    return e ? QString::fromUtf8(e->value) : QString();
}

// On failure, error names the step that failed and the remaining facts are not filled in. Width
// and height are returned as displayed, after rotation.
StreamFacts readStreamFacts(const char* path) {
    quiet();
    StreamFacts facts;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path, nullptr, nullptr) < 0) {
        facts.error = QStringLiteral("not a readable video");
        return facts;
    }
    std::unique_ptr<AVFormatContext, FormatDeleter> format(raw);
    // The headers usually name the picture size; the stream information,
    // which may decode frames, is read only when they do not.
    int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || raw->streams[index]->codecpar->width <= 0) {
        if (avformat_find_stream_info(raw, nullptr) < 0) {
            facts.error = QStringLiteral("no stream information");
            return facts;
        }
        // Reading stream information can reveal streams or change which one ranks best, so the
        // earlier index is not reused.
        index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
    if (index < 0) {
        facts.error = QStringLiteral("no video stream");
        return facts;
    }
    AVStream* stream = raw->streams[index];
    facts.width = stream->codecpar->width;
    facts.height = stream->codecpar->height;
    if (facts.width <= 0 || facts.height <= 0) {
        facts.error = QStringLiteral("video without picture size");
        return facts;
    }
    if (clockwiseRotation(stream) % 180 != 0)
        std::swap(facts.width, facts.height);
    facts.duration = durationOf(raw, stream);
    // An unknown average rate has numerator 0; the stream's base rate then stands in. A rate of
    // 30000/1001 gives about 29.97.
    AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        facts.frameRate = av_q2d(rate);

    // The first tag that is present and not empty wins, and its text is passed on unparsed, so the
    // date's format depends on which tag supplied it.
    facts.creationDate = tag(raw->metadata, "com.apple.quicktime.creationdate");
    if (facts.creationDate.isEmpty())
        facts.creationDate = tag(raw->metadata, "creation_time");
    if (facts.creationDate.isEmpty())
        facts.creationDate = tag(stream->metadata, "creation_time");
    facts.location = tag(raw->metadata, "com.apple.quicktime.location.ISO6709");
    if (facts.location.isEmpty())
        facts.location = tag(raw->metadata, "location");
    return facts;
}

Metadata readMetadata(const char* path) {
    Metadata meta;
    Opened opened;
    if (!open(path, opened))
        return meta;
    const AVCodecParameters* par = opened.stream->codecpar;
    meta.rotation = opened.rotation;
    meta.size = uprightSize(QSize(par->width, par->height), opened.rotation);
    meta.duration = durationOf(opened.format.get(), opened.stream);
    if (opened.stream->avg_frame_rate.den > 0)
        meta.frameRate = av_q2d(opened.stream->avg_frame_rate);
    meta.ok = true;
    return meta;
}

// Decodes the first frame the decoder yields, scales it in coded orientation, then turns it
// upright. The status becomes ok only at the very end; originalSize is already set when the
// picture is refused as too large.
Poster decodePosterFrame(const char* path, const PosterRequest& request) {
    Poster result;
    Opened opened;
    if (!open(path, opened))
        return result;
    const AVCodecParameters* par = opened.stream->codecpar;
    const QSize coded(par->width, par->height);
    result.originalSize = uprightSize(coded, opened.rotation);
    // Frames cannot be decoded smaller than they were coded.
    if (qint64(coded.width()) * coded.height() > request.maxPixelCount) {
        result.status = PosterStatus::tooLarge;
        return result;
    }

    std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(opened.codec));
    if (!codec || avcodec_parameters_to_context(codec.get(), par) < 0)
        return result;
    // With frame threading the decoder holds frames back until more packets arrive; one thread
    // avoids that delay.
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), opened.codec, nullptr) < 0)
        return result;

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame)
        return result;
    bool gotFrame = false;
    bool flushed = false;
    // Packets of other streams count towards the limit too, since continue still advances the
    // counter.
    for (int packets = 0; !gotFrame && packets < maxPacketsForPoster; ++packets) {
        const int read = av_read_frame(opened.format.get(), packet.get());
        if (read < 0) {
            if (flushed)
                break;
            // A null packet tells the decoder that input has ended, so a frame it held back for
            // reordering can come out below. The next failed read then ends the loop.
            avcodec_send_packet(codec.get(), nullptr);
            flushed = true;
        } else if (packet->stream_index != opened.stream->index) {
            av_packet_unref(packet.get());
            continue;
        } else {
            avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
        // A nonzero result usually means that more input is needed, so the loop simply reads on; a
        // packet the decoder rejects is passed over the same way.
        gotFrame = avcodec_receive_frame(codec.get(), frame.get()) == 0;
    }
    if (!gotFrame || frame->width <= 0 || frame->height <= 0)
        return result;

    const QSize frameSize(frame->width, frame->height);
    const QSize wantedUpright = request.minimumSize;
    // The request is for the upright picture but scaling comes before the turn, so at rotation 90
    // a wanted 300x200 becomes 200x300 here.
    const QSize wanted = opened.rotation % 180 == 0 ? wantedUpright : wantedUpright.transposed();
    const QSize outSize = request.coverSize(frameSize, wanted);
    std::unique_ptr<SwsContext, SwsDeleter> sws(
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                       outSize.width(), outSize.height(), AV_PIX_FMT_RGB24,
                       request.fast ? SWS_FAST_BILINEAR : SWS_AREA, nullptr, nullptr, nullptr));
    if (!sws)
        return result;
    QImage image(outSize, QImage::Format_RGB888);
    if (image.isNull())
        return result;
    // RGB24 is packed into a single plane, so only the first entry is used. The stride must come
    // from the image, as QImage pads rows to 4 bytes: 101 pixels take 303 bytes but occupy 304.
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    // With y pointing down, a positive angle turns clockwise in Qt, matching the sign of rotation.
    if (opened.rotation != 0)
        image = image.transformed(QTransform().rotate(opened.rotation));
    result.image = std::move(image);
    result.status = PosterStatus::ok;
    return result;
}

// The values are matched to the members of Functions by position, so their order must follow that
// struct.
const Functions entryPoints{interfaceVersion, readStreamFacts, readMetadata, decodePosterFrame};

}  // namespace

}  // namespace vorla::VideoFiles

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name in the built library. The table is static: callers must not free it, and it is valid only
// while the library stays loaded.
extern "C" __attribute__((visibility("default"))) const vorla::VideoFiles::Functions*
vorlaVideoFiles() {
    return &vorla::VideoFiles::entryPoints;
}
