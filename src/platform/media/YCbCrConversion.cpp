/*
 * Converts planar pictures into RGB32 images, shrinking them by an integer factor in the same
 * pass. Each toRgb32 checks its planes and hands a row converter to convertInBands, which
 * allocates the image and splits its rows between threads. The converters share constant tables
 * and write separate rows, so they need no lock. A Y'CbCr pixel is a few fixed-point table entries
 * added up and then clamped by a last lookup. Factors 1 and 2 have loops of their own beside the
 * general one.
 */
#include "platform/media/YCbCrConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

namespace vorla::YCbCrConversion {

namespace {

constexpr int shift = 16;

// Lookup tables of the matrix in 16.16 fixed point.
struct Tables {
    std::array<int, 256> y{};
    std::array<int, 256> crToR{};
    std::array<int, 256> cbToB{};
    std::array<int, 256> cbToG{};
    std::array<int, 256> crToG{};

    // Fills one entry per byte value, so that a pixel costs additions in place of multiplications.
    // With limited range, luma 16 becomes 0 and 235 becomes 219 * 255 / 219 = 255. Chroma is
    // centred on 128 in both ranges.
    explicit Tables(const Matrix& m) {
        const double kg = 1 - m.kr - m.kb;
        const double yScale = m.fullRange ? 1.0 : 255.0 / 219.0;
        const double cScale = m.fullRange ? 1.0 : 255.0 / 224.0;
        const double one = double(1 << shift);
        for (int v = 0; v < 256; ++v) {
            const double luma = (m.fullRange ? v : v - 16) * yScale;
            const double c = (v - 128) * cScale;
            // The added half makes the later right shift round to nearest instead of down. It sits
            // in the luma table alone because each channel sum contains exactly one luma term; a
            // second half in a chroma table would shift the result.
            y[std::size_t(v)] = int(std::lround(luma * one)) + (1 << (shift - 1));
            crToR[std::size_t(v)] = int(std::lround(2 * (1 - m.kr) * c * one));
            cbToB[std::size_t(v)] = int(std::lround(2 * (1 - m.kb) * c * one));
            cbToG[std::size_t(v)] = int(std::lround(-2 * m.kb * (1 - m.kb) / kg * c * one));
            crToG[std::size_t(v)] = int(std::lround(-2 * m.kr * (1 - m.kr) / kg * c * one));
        }
    }
};

// Channel values of the fixed-point sums, clamped by table. For the matrices
// of Matrix::forCoefficients (Kr, Kb at least 0.05) the shifted sums stay
// within [-300, 600], so the index needs no clamp of its own.
constexpr int clampOffset = 384;

// Entry i stands for the channel value i - 384, so the table covers -384 to 639. A sum that shifts
// to -20 reads entry 364 and gives 0; one that shifts to 300 reads entry 684 and gives 255.
struct Clamp {
    std::array<std::uint8_t, 1024> values{};
    Clamp() {
        for (int i = 0; i < 1024; ++i)
            values[std::size_t(i)] = std::uint8_t(std::clamp(i - clampOffset, 0, 255));
    }
    std::uint32_t operator()(int fixed) const {
        return values[std::size_t((fixed >> shift) + clampOffset)];
    }
};

const Clamp& clampTable() {
    // Built on first use; the language runs this initialisation once even when several bands
    // arrive together.
    static const Clamp table;
    return table;
}

inline QRgb pixel(const Tables& t, int y, int cb, int cr) {
    const Clamp& clamp = clampTable();
    // With BT.601 at full range, luma 128 and Cr 228 give red 128 + 1.402 * 100 = 268, which the
    // clamp brings to 255.
    const int base = t.y[std::size_t(y)];
    return 0xff000000u | (clamp(base + t.crToR[std::size_t(cr)]) << 16) |
           (clamp(base + t.cbToG[std::size_t(cb)] + t.crToG[std::size_t(cr)]) << 8) |
           clamp(base + t.cbToB[std::size_t(cb)]);
}

struct Output {
    std::uint8_t* bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
};

// Writes the output rows from firstRow up to, but not including, endRow. The three loops all round
// their means to nearest, so a change of rounding in one belongs in the others too, or the look
// would vary with the factor.
void convertRows(const Planes& p, const Tables& t, int factor, const Output& out, int firstRow,
                 int endRow) {
    const int width = out.width;
    for (int oy = firstRow; oy < endRow; ++oy) {
        auto* line = reinterpret_cast<QRgb*>(out.bits + oy * out.stride);
        const int ly = oy * factor;
        if (factor == 1) {
            const std::uint8_t* yRow = p.y + std::ptrdiff_t(ly) * p.yStride;
            const std::ptrdiff_t c = std::ptrdiff_t(ly >> p.chromaShiftY) * p.chromaStride;
            const std::uint8_t* cbRow = p.cb + c;
            const std::uint8_t* crRow = p.cr + c;
            const Clamp& clamp = clampTable();
            // The chroma terms once per chroma sample, for the one or two
            // luma samples it covers.
            const auto put = [&](int i, int r, int g, int b) {
                const int base = t.y[yRow[i]];
                line[i] = 0xff000000u | (clamp(base + r) << 16) | (clamp(base + g) << 8) |
                          clamp(base + b);
            };
            // Pairs exist only at half horizontal chroma resolution. An odd width leaves one pixel
            // to the loop below: width 5 gives two pairs, and x = 4 then reads chroma sample 2. At
            // full resolution `pairs` is 0 and that loop does the whole row.
            const int pairs = p.chromaShiftX == 1 ? width / 2 : 0;
            for (int cx = 0; cx < pairs; ++cx) {
                const int r = t.crToR[crRow[cx]];
                const int g = t.cbToG[cbRow[cx]] + t.crToG[crRow[cx]];
                const int b = t.cbToB[cbRow[cx]];
                put(2 * cx, r, g, b);
                put(2 * cx + 1, r, g, b);
            }
            for (int x = pairs * 2; x < width; ++x) {
                const int cx = x >> p.chromaShiftX;
                put(x, t.crToR[crRow[cx]], t.cbToG[cbRow[cx]] + t.crToG[crRow[cx]],
                    t.cbToB[cbRow[cx]]);
            }
            continue;
        }
        if (factor == 2 && p.chromaShiftX == 1 && p.chromaShiftY == 1) {
            // 4:2:0 halved, the screen-sized case: one chroma sample per
            // output pixel, exactly.
            const std::uint8_t* row0 = p.y + std::ptrdiff_t(ly) * p.yStride;
            const std::uint8_t* row1 = row0 + p.yStride;
            const std::ptrdiff_t c = std::ptrdiff_t(oy) * p.chromaStride;
            for (int ox = 0; ox < width; ++ox) {
                const int lx = 2 * ox;
                const int mean = (row0[lx] + row0[lx + 1] + row1[lx] + row1[lx + 1] + 2) >> 2;
                line[ox] = pixel(t, mean, p.cb[c + ox], p.cr[c + ox]);
            }
            continue;
        }
        const int area = factor * factor;
        // First and last chroma row under the block, both inclusive. At factor 3 and half
        // resolution, output row 1 covers luma rows 3 to 5 and so chroma rows 1 to 2.
        const int cy0 = ly >> p.chromaShiftY;
        const int cy1 = (ly + factor - 1) >> p.chromaShiftY;
        for (int ox = 0; ox < width; ++ox) {
            const int lx = ox * factor;
            int sum = 0;
            for (int dy = 0; dy < factor; ++dy) {
                const std::uint8_t* row = p.y + std::ptrdiff_t(ly + dy) * p.yStride + lx;
                for (int dx = 0; dx < factor; ++dx)
                    sum += row[dx];
            }
            const int cx0 = lx >> p.chromaShiftX;
            const int cx1 = (lx + factor - 1) >> p.chromaShiftX;
            int cbSum = 0;
            int crSum = 0;
            for (int cy = cy0; cy <= cy1; ++cy) {
                const std::ptrdiff_t c = std::ptrdiff_t(cy) * p.chromaStride;
                for (int cx = cx0; cx <= cx1; ++cx) {
                    cbSum += p.cb[c + cx];
                    crSum += p.cr[c + cx];
                }
            }
            // A chroma sample partly under the block counts as much as one wholly under it. Factor
            // 3 with both sides halved gives 2 * 2 = 4 samples; adding half the count before
            // dividing rounds to nearest.
            const int chromaCount = (cy1 - cy0 + 1) * (cx1 - cx0 + 1);
            line[ox] = pixel(t, (sum + area / 2) / area, (cbSum + chromaCount / 2) / chromaCount,
                             (crSum + chromaCount / 2) / chromaCount);
        }
    }
}

// Works like convertRows but without tables: a mean of bytes is a byte again, so nothing needs
// clamping. Each plane has its own stride.
void convertRgbRows(const RgbPlanes& p, int factor, const Output& out, int firstRow, int endRow) {
    const int width = out.width;
    const int area = factor * factor;
    for (int oy = firstRow; oy < endRow; ++oy) {
        auto* line = reinterpret_cast<QRgb*>(out.bits + oy * out.stride);
        const int ly = oy * factor;
        std::array<const std::uint8_t*, 3> rows{};
        for (std::size_t c = 0; c < 3; ++c)
            rows[c] = p.rgb[c] + std::ptrdiff_t(ly) * p.strides[c];
        if (factor == 1) {
            for (int x = 0; x < width; ++x)
                line[x] = 0xff000000u | (std::uint32_t(rows[0][x]) << 16) |
                          (std::uint32_t(rows[1][x]) << 8) | rows[2][x];
            continue;
        }
        if (factor == 2) {
            // The screen-sized case of a 12-megapixel photo.
            const auto mean = [&](std::size_t c, int lx) {
                const std::uint8_t* row0 = rows[c] + lx;
                const std::uint8_t* row1 = row0 + p.strides[c];
                return std::uint32_t((row0[0] + row0[1] + row1[0] + row1[1] + 2) >> 2);
            };
            for (int ox = 0; ox < width; ++ox) {
                const int lx = 2 * ox;
                line[ox] = 0xff000000u | (mean(0, lx) << 16) | (mean(1, lx) << 8) | mean(2, lx);
            }
            continue;
        }
        for (int ox = 0; ox < width; ++ox) {
            const int lx = ox * factor;
            std::array<int, 3> sums{};
            for (std::size_t c = 0; c < 3; ++c) {
                for (int dy = 0; dy < factor; ++dy) {
                    const std::uint8_t* row = rows[c] + std::ptrdiff_t(dy) * p.strides[c] + lx;
                    for (int dx = 0; dx < factor; ++dx)
                        sums[c] += row[dx];
                }
            }
            line[ox] = 0xff000000u | (std::uint32_t((sums[0] + area / 2) / area) << 16) |
                       (std::uint32_t((sums[1] + area / 2) / area) << 8) |
                       std::uint32_t((sums[2] + area / 2) / area);
        }
    }
}

// An RGB32 image of `size` / `factor`, its rows converted by
// `convert(output, firstRow, endRow)` in bands on up to `threads` threads.
template <typename Convert>
QImage convertInBands(QSize size, int factor, int threads, const Convert& convert) {
    // Rounding down drops up to factor - 1 columns and rows at the right and bottom, which keeps
    // every block inside the planes: width 1001 at factor 2 gives 500. A side shorter than the
    // factor gives 0 and so a null image.
    const QSize outSize(size.width() / factor, size.height() / factor);
    if (outSize.isEmpty())
        return {};
    QImage out(outSize, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    // Taken once: the threads write disjoint rows of the one buffer.
    const Output target{out.bits(), out.bytesPerLine(), outSize.width()};
    // Threads pay off only for large images; each takes a band of rows.
    const int bands = std::clamp(int(qint64(outSize.width()) * outSize.height() / (256 * 1024)), 1,
                                 std::max(1, threads));
    // Rounded up so that the bands reach the last row: 1080 rows in 7 bands are 155 each, with 150
    // left for the last.
    const int rowsPerBand = (outSize.height() + bands - 1) / bands;
    std::vector<std::thread> workers;
    for (int b = 1; b < bands; ++b) {
        const int first = b * rowsPerBand;
        const int end = std::min(outSize.height(), first + rowsPerBand);
        // Rounding up can use the rows before the bands: 5 rows in 4 bands are 2 each, so the
        // fourth would start at row 6 and gets no thread.
        if (first < end)
            workers.emplace_back([&, first, end] { convert(target, first, end); });
    }
    // The calling thread converts band 0 itself, so one thread fewer than `bands` is started.
    convert(target, 0, std::min(outSize.height(), rowsPerBand));
    // The workers hold references to `target` and `convert` and write into `out`, so they must end
    // before this function returns.
    for (std::thread& worker : workers)
        worker.join();
    return out;
}

}  // namespace

std::optional<Matrix> Matrix::forCoefficients(int code, bool fullRange) {
    switch (code) {
        case 1:  // BT.709
            return Matrix{0.2126, 0.0722, fullRange};
        case 2:  // unspecified: what the decoders assume
        case 5:  // BT.470 BG
        case 6:  // BT.601
            return Matrix{0.299, 0.114, fullRange};
        case 4:  // FCC
            return Matrix{0.30, 0.11, fullRange};
        case 7:  // SMPTE 240M
            return Matrix{0.212, 0.087, fullRange};
        case 9:  // BT.2020 non-constant luminance
            return Matrix{0.2627, 0.0593, fullRange};
        default:
            return std::nullopt;
    }
}

int reductionFactor(QSize size, QSize wanted) {
    if (size.isEmpty() || wanted.isEmpty())
        return 1;
    // The smaller ratio decides, so that both sides still cover: 4000 x 3000 for a wanted 1000 x
    // 1000 gives min(4, 3) = 3 and an image of 1333 x 1000. A source smaller than wanted divides
    // to 0, which is raised to 1.
    return std::max(1, std::min(size.width() / wanted.width(), size.height() / wanted.height()));
}

QImage toRgb32(const Planes& p, const Matrix& matrix, int factor, int threads) {
    if (!p.y || !p.cb || !p.cr || p.lumaSize.isEmpty() || factor < 1 || p.chromaShiftX < 0 ||
        p.chromaShiftX > 1 || p.chromaShiftY < 0 || p.chromaShiftY > 1) {
        return {};
    }
    // Built once and read by every band; capturing it by reference works because convertInBands
    // joins its threads before it returns.
    const Tables tables(matrix);
    return convertInBands(p.lumaSize, factor, threads, [&](const Output& out, int first, int end) {
        convertRows(p, tables, factor, out, first, end);
    });
}

QImage toRgb32(const RgbPlanes& p, int factor, int threads) {
    if (!p.rgb[0] || !p.rgb[1] || !p.rgb[2] || p.size.isEmpty() || factor < 1)
        return {};
    return convertInBands(p.size, factor, threads, [&](const Output& out, int first, int end) {
        convertRgbRows(p, factor, out, first, end);
    });
}

}  // namespace vorla::YCbCrConversion
