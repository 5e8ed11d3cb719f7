// The generator's joining of the parts, its failures and lastError, and the
// saturation-weighted mean colour.

#include "features/FeatureGenerator.h"
#include "features/FeatureVector.h"
#include "features/MeanColorFeatureGenerator.h"

#include <QColor>
#include <QPainter>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// A new QImage has uninitialised pixels, so the fill defines all of them. The default format is
// opaque; cases that need transparency pass Format_ARGB32.
QImage filled(int width, int height, QColor color, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// A photo-like test image: a colour gradient with a few shapes.
QImage scene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // x stays below width, so red ends at 254 in a 300 pixel wide image (299 x 255 / 300).
            // Blue wraps at 256, which adds fine detail to the two smooth ramps.
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) % 256));
        }
    }
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(width / 4, height / 4, width / 3, height / 3);
    return image;
}

// Stands in for the classifier: records what it was given and writes 1, 2, ...
struct FakeClassifier {
    // Read at each call, so a test can switch the outcome of a generator it has already built.
    bool succeed = true;
    QSize imageSize;
    // -1 shows that the step was not called; 0 could be mistaken for a slice that begins at the
    // front.
    int start = -1;
    int end = -1;
    int calls = 0;

    // The returned step keeps a pointer to this object, so the fake must outlive the generator.
    // The tests declare it first, which destroys it last.
    FeatureGenerator::ClassifierStep step() {
        return [this](const QImage& image, std::vector<float>& features, int s, int e) {
            ++calls;
            imageSize = image.size();
            start = s;
            end = e;
            // A failing call is still counted and recorded, but it leaves the features as they
            // came.
            if (!succeed)
                return false;
            // Writes by index without growing the vector, which must already reach s +
            // classifierFeatureCount.
            for (int i = 0; i < classifierFeatureCount; ++i)
                features[s + i] = float(i + 1);
            return true;
        };
    }
};

void expectDescriptorBytes(const std::vector<float>& features) {
    for (int i = 0; i < descriptorLength; ++i) {
        // The descriptor part holds signed bytes stored as floats, so no fraction may remain. The
        // lower limit is -127, not the -128 a signed byte could hold.
        EXPECT_EQ(features[i], std::trunc(features[i])) << "index " << i;
        EXPECT_GE(features[i], -127.0f);
        EXPECT_LE(features[i], 127.0f);
    }
}

TEST(FeatureGenerator, JoinsTheThreeParts) {
    FakeClassifier classifier;
    FeatureGenerator generator(classifier.step());
    const auto features =
        generator.computeFeatureVector(scene(300, 200), filled(5, 5, QColor(128, 128, 128)));
    // A fatal check: the lines below dereference the optional and index the vector.
    ASSERT_TRUE(features.has_value());
    EXPECT_TRUE(generator.lastError().isEmpty());
    ASSERT_EQ(features->size(), std::size_t(featureVectorLength));
    expectDescriptorBytes(*features);
    // The classifier gets the image as given, not the 64 x 64 redraw.
    EXPECT_EQ(classifier.imageSize, QSize(300, 200));
    EXPECT_EQ(classifier.start, descriptorLength);
    EXPECT_EQ(classifier.end, featureVectorLength);
    for (int i = 0; i < classifierFeatureCount; ++i) {
        EXPECT_EQ((*features)[descriptorLength + i], float(i + 1));
    }
    for (int i = 0; i < 3; ++i) {
        // The comparison is exact, so the expected value is divided as a double and rounded to
        // float once. A uniform grey thumbnail has itself as mean, 128 / 255 in each channel.
        EXPECT_EQ((*features)[meanColorFeatureIndex + i], static_cast<float>(128 / 255.0));
    }
}

TEST(FeatureGenerator, FailuresKeepTheirMessageUntilTheNextSuccess) {
    FakeClassifier classifier;
    FeatureGenerator generator(classifier.step());
    const QImage thumbnail = filled(5, 5, Qt::gray);

    // A null image fails at the drawing, before the classifier: its call count stays 0.
    EXPECT_FALSE(generator.computeFeatureVector(QImage(), thumbnail).has_value());
    EXPECT_EQ(generator.lastError(), "Cannot resize ZT image");
    EXPECT_EQ(classifier.calls, 0);
    // Qt gives a null image for a size of 0 x 0, so this takes the same way out with the same
    // message.
    EXPECT_FALSE(
        generator.computeFeatureVector(QImage(0, 0, QImage::Format_RGB32), thumbnail).has_value());
    EXPECT_EQ(generator.lastError(), "Cannot resize ZT image");

    // The classifier absent: every computation fails with its message.
    classifier.succeed = false;
    // The second round shows that a failure leaves the generator usable and that the message is
    // set again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(generator.computeFeatureVector(scene(64, 64), thumbnail).has_value());
        EXPECT_EQ(generator.lastError(), "Cannot calculate NeuralNet features");
    }

    classifier.succeed = true;
    // The same generator recovers, and its success has to clear the message of the earlier
    // failure.
    EXPECT_TRUE(generator.computeFeatureVector(scene(64, 64), thumbnail).has_value());
    EXPECT_TRUE(generator.lastError().isEmpty());
}

TEST(FeatureGenerator, OddImagesGiveVectorsInRange) {
    // For an indexed image, fill(1) writes the table index 1, here a red, and not a colour. Rows
    // of 7 bytes are padded to 8 in a QImage, so reading them as one packed block would shift the
    // pixels.
    QImage indexed(7, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(250, 10, 10)});
    indexed.fill(1);
    QImage mono(17, 9, QImage::Format_Mono);
    mono.fill(1);
    struct Case {
        std::string name;
        QImage image;
    };
    const Case cases[] = {
        {"onePixel", filled(1, 1, Qt::red)},
        {"colourTable", indexed},
        {"mono", mono},
        {"alpha", filled(40, 30, QColor(0, 200, 0, 60), QImage::Format_ARGB32)},
        {"transparent", filled(40, 30, Qt::transparent, QImage::Format_ARGB32)},
        {"grayscale", filled(13, 31, Qt::darkGray, QImage::Format_Grayscale8)},
        {"thinStrip", filled(2000, 1, Qt::cyan)},
    };
    FakeClassifier classifier;
    FeatureGenerator generator(classifier.step());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image serves as its own thumbnail, so the mean colour meets each odd format and size
        // too.
        const auto features = generator.computeFeatureVector(c.image, c.image);
        ASSERT_TRUE(features.has_value()) << generator.lastError().toStdString();
        expectDescriptorBytes(*features);
        // The mean colour channels are fractions of 255, hence the range 0 to 1, unlike the
        // descriptor's bytes.
        for (int i = meanColorFeatureIndex; i < featureVectorLength; ++i) {
            EXPECT_GE((*features)[i], 0.0f);
            EXPECT_LE((*features)[i], 1.0f);
        }
    }

    // Transparent areas read as black: same vector as a black image.
    const auto transparent =
        generator.computeFeatureVector(filled(40, 30, Qt::transparent, QImage::Format_ARGB32),
                                       filled(5, 5, Qt::transparent, QImage::Format_ARGB32));
    const auto black =
        generator.computeFeatureVector(filled(40, 30, Qt::black), filled(5, 5, Qt::black));
    ASSERT_TRUE(transparent && black);
    // The fake writes the same numbers for both images, so equality here tests the descriptor and
    // the mean colour.
    EXPECT_EQ(*transparent, *black);
}

TEST(FeatureGenerator, MissingThumbnailGivesBlackMeanColour) {
    FakeClassifier classifier;
    FeatureGenerator generator(classifier.step());
    // A null thumbnail is no failure, unlike a null main image: the vector is still made, with
    // zeros in its mean colour.
    const auto features = generator.computeFeatureVector(scene(64, 64), QImage());
    ASSERT_TRUE(features.has_value());
    for (int i = meanColorFeatureIndex; i < featureVectorLength; ++i) {
        EXPECT_EQ((*features)[i], 0.0f);
    }
}

TEST(MeanColor, WeightsPixelsBySaturation) {
    using MeanColorFeatureGenerator::meanColor;
    struct Case {
        std::string name;
        QImage image;
        // Whole numbers, because the weighted mean is cut to an integer before the division by
        // 255: 244.8 counts as 244 and 6.6 as 6.
        std::array<int, 3> numerators;  // of 255
    };
    // The 24 black pixels add nothing to the sum but 24 to the total weight, which pulls red from
    // 255 down to 238.
    QImage oneRed = filled(5, 5, Qt::black);
    oneRed.setPixel(2, 2, qRgb(255, 0, 0));
    // 24 grey pixels of weight 1 against one of weight 341 (m = 85).
    QImage redOnGrey = filled(5, 5, QColor(100, 100, 100));
    redOnGrey.setPixel(0, 4, qRgb(255, 0, 0));
    const Case cases[] = {
        {"grey", filled(5, 5, QColor(128, 128, 128)), {128, 128, 128}},
        // 255 x 341 / (341 + 24) = 238.2
        {"oneRedPixel", oneRed, {238, 0, 0}},
        // (255 x 341 + 2400) / 365 = 244.8; 2400 / 365 = 6.6
        {"redOnGrey", redOnGrey, {244, 6, 6}},
        // Any size is scaled to 5 x 5 first; a uniform colour stays itself.
        {"largeUniform", filled(200, 120, QColor(200, 100, 50)), {200, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto color = meanColor(c.image);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(color[i], static_cast<float>(c.numerators[i] / 255.0)) << "channel " << i;
        }
    }
    // No pixels, no weights: the result is black rather than a division by zero.
    const auto none = meanColor(QImage());
    for (float v : none)
        EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace vorla
