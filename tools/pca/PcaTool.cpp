// Computes the principal-component resources of the classifier features:
// "negativeMeanMobile.json" (the negated mean of the pool vectors, each
// normalised to length 1) and "pcaMobile.json" (the 64 leading eigenvectors
// of their covariance, one row of 1280 values each, row-major).
//
//   vorla_pca MODEL CORPUS_LIST OUTPUT_DIR
//
// The corpus holds a few dozen photographs, too few for a well-conditioned
// 1280 x 1280 covariance, so each photo contributes 15 views (the whole
// photo, five crops at three quarters of its size, nine at half) and the
// mirror image of each. Every view is first reduced to fit 128 x 128, as the
// feature pass receives its images, and then goes through the same
// scale-fill request as the feature step.
#include "platform/ml/MLModel.h"
#include "platform/ml/VisionCoreMLModel.h"
#include "platform/ml/VisionCoreMLRequest.h"
#include "platform/ml/VisionImageRequestHandler.h"
#include "platform/system/ProcessSetup.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kComponents = 64;
constexpr int kFeatureImageSide = 128;

std::vector<QRect> views(QSize size) {
    std::vector<QRect> rects{QRect(QPoint(0, 0), size)};
    const auto grid = [&](double scale, int steps) {
        const int w = int(size.width() * scale), h = int(size.height() * scale);
        for (int row = 0; row < steps; ++row)
            for (int col = 0; col < steps; ++col)
                rects.emplace_back((size.width() - w) * col / (steps - 1),
                                   (size.height() - h) * row / (steps - 1), w, h);
    };
    grid(0.75, 2);
    rects.emplace_back((size.width() - int(size.width() * 0.75)) / 2,
                       (size.height() - int(size.height() * 0.75)) / 2, int(size.width() * 0.75),
                       int(size.height() * 0.75));
    grid(0.5, 3);
    return rects;
}

// What the image manager hands the feature pass for its request of
// 128 x 128 aspect fit: 128 on the longer side, never enlarged.
QImage asFeatureImage(const QImage& view) {
    if (view.width() <= kFeatureImageSide && view.height() <= kFeatureImageSide)
        return view;
    return view.scaled(kFeatureImageSide, kFeatureImageSide, Qt::KeepAspectRatio,
                       Qt::SmoothTransformation);
}

bool writeJsonArray(const QString& path, const std::vector<float>& values) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "[";
    char number[32];
    for (size_t i = 0; i < values.size(); ++i) {
        // Nine significant digits give back the same float32.
        std::snprintf(number, sizeof number, "%s%.9g", i ? "," : "", double(values[i]));
        text += number;
        if (i % 16 == 15)
            text += '\n';
    }
    text += "]\n";
    return file.write(text) == text.size();
}

}  // namespace

int main(int argc, char** argv) {
    vorla::setUpProcess();
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: vorla_pca MODEL CORPUS_LIST OUTPUT_DIR\n");
        return 2;
    }
    QString error;
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    auto model = vorla::VisionCoreMLModel::create(
        vorla::MLModel::contentsOf(argv[1], threads, &error), &error);
    if (!model) {
        std::fprintf(stderr, "vorla_pca: %s\n", qPrintable(error));
        return 1;
    }
    const QString outputName = model->description().outputNames.value(0);
    std::vector<float> pool;
    vorla::VisionCoreMLRequest request(model, [&](vorla::VisionCoreMLRequest& r, const QString&) {
        pool.clear();
        if (r.results().empty())
            return;
        if (const auto* array = std::get_if<vorla::MLMultiArray>(&r.results()[0].featureValue)) {
            pool = array->values;
        }
    });
    request.imageCropAndScaleOption = vorla::VisionImageCropAndScaleOption::ScaleFill;

    QFile list(argv[2]);
    if (!list.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vorla_pca: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<std::vector<double>> samples;
    int photos = 0;
    QTextStream lines(&list);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QString path = line.section(' ', 1).trimmed();
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage photo = reader.read().convertToFormat(QImage::Format_RGB888);
        if (photo.isNull()) {
            std::fprintf(stderr,
                         "vorla_pca: cannot read the photo %s (is its package installed?)\n",
                         qPrintable(path));
            return 1;
        }
        ++photos;
        for (const QRect& rect : views(photo.size())) {
            const QImage view = photo.copy(rect);
            for (const QImage& image :
                 {asFeatureImage(view), asFeatureImage(view.mirrored(true, false))}) {
                vorla::VisionImageRequestHandler handler(image);
                if (!handler.perform(request, &error) || pool.size() != 1280) {
                    std::fprintf(stderr, "vorla_pca: %s: %s\n", qPrintable(path),
                                 qPrintable(error));
                    return 1;
                }
                double norm = 0;
                for (float v : pool)
                    norm += double(v) * v;
                norm = std::sqrt(norm);
                if (!(norm > 0))
                    continue;
                std::vector<double> sample(pool.size());
                for (size_t i = 0; i < pool.size(); ++i)
                    sample[i] = pool[i] / norm;
                samples.push_back(std::move(sample));
            }
        }
    }
    const size_t n = samples.size(), d = 1280;
    if (n < 2 * kComponents) {
        std::fprintf(stderr, "vorla_pca: only %zu usable views\n", n);
        return 1;
    }

    std::vector<double> mean(d, 0.0);
    for (const auto& s : samples)
        for (size_t i = 0; i < d; ++i)
            mean[i] += s[i] / double(n);
    std::vector<double> covariance(d * d, 0.0);
    for (const auto& s : samples) {
        for (size_t i = 0; i < d; ++i) {
            const double a = s[i] - mean[i];
            if (a == 0)
                continue;
            double* row = &covariance[i * d];
            for (size_t j = i; j < d; ++j)
                row[j] += a * (s[j] - mean[j]);
        }
    }
    for (size_t i = 0; i < d; ++i)
        for (size_t j = i; j < d; ++j)
            covariance[i * d + j] /= double(n - 1);

    // The total variance, read before the decomposition overwrites the
    // matrix's upper triangle.
    double total = 0;
    for (size_t i = 0; i < d; ++i)
        total += covariance[i * d + i];

    // The leading eigenvectors of the symmetric matrix (its upper triangle).
    std::vector<double> eigenvalues(d), eigenvectors(d * kComponents);
    std::vector<lapack_int> support(2 * kComponents);
    lapack_int found = 0;
    const lapack_int info = LAPACKE_dsyevr(
        LAPACK_ROW_MAJOR, 'V', 'I', 'U', lapack_int(d), covariance.data(), lapack_int(d), 0, 0,
        lapack_int(d - kComponents + 1), lapack_int(d), 0.0, &found, eigenvalues.data(),
        eigenvectors.data(), kComponents, support.data());
    if (info != 0 || found != kComponents) {
        std::fprintf(stderr, "vorla_pca: the eigen decomposition failed (%d)\n", int(info));
        return 1;
    }

    // Rows from the largest eigenvalue down; each row's sign makes its
    // largest-magnitude element positive, so a rerun gives the same file.
    std::vector<float> projection(size_t(kComponents) * d);
    for (int row = 0; row < kComponents; ++row) {
        const int column = kComponents - 1 - row;
        size_t largest = 0;
        for (size_t i = 0; i < d; ++i) {
            if (std::fabs(eigenvectors[i * kComponents + column]) >
                std::fabs(eigenvectors[largest * kComponents + column])) {
                largest = i;
            }
        }
        const double sign = eigenvectors[largest * kComponents + column] < 0 ? -1.0 : 1.0;
        for (size_t i = 0; i < d; ++i)
            projection[row * d + i] = float(sign * eigenvectors[i * kComponents + column]);
    }
    std::vector<float> negativeMean(d);
    for (size_t i = 0; i < d; ++i)
        negativeMean[i] = float(-mean[i]);

    double kept = 0;
    for (int k = 0; k < kComponents; ++k)
        kept += eigenvalues[k];
    const QString dir = QString::fromLocal8Bit(argv[3]);
    if (!writeJsonArray(dir + "/negativeMeanMobile.json", negativeMean) ||
        !writeJsonArray(dir + "/pcaMobile.json", projection)) {
        std::fprintf(stderr, "vorla_pca: cannot write into %s\n", argv[3]);
        return 1;
    }
    std::printf("vorla_pca: %d photos, %zu views; the 64 components keep %.1f %% of the variance\n",
                photos, n, 100.0 * kept / total);
    return 0;
}
