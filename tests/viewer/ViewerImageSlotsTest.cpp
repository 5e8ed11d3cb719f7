// The image container's imageSlots as the viewer fills them (ViewerImageSlots),
// on a container without a screen; the image requests are held. What a view
// that is loaded again carries over from its last photo, and what it must
// lose, whether the slot keeps its view or swaps it for the other kind.

#include "ImageViewTestSupport.h"
#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgViewProtocol.h"
#include "platform/photos/PHTypes.h"
#include "viewer/ViewerImageSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorla::test {
namespace {

PHAsset photo(const QString& id, bool live, std::optional<GeoLocation> location) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->mediaType = PHAssetMediaType::image;
    data->mediaSubtypes = live ? PHAssetMediaSubtype::photoLive : PHAssetMediaSubtype::none;
    data->location = location;
    data->pixelWidth = 400;
    data->pixelHeight = 300;
    return PHAsset(data);
}

const GeoLocation zurich{47.37, 8.54, std::nullopt};
const GeoLocation lisbon{38.72, -9.14, std::nullopt};
const GeoLocation noNumber{std::nan(""), 8.54, std::nullopt};

class ViewerSlots : public ::testing::Test {
  protected:
    void SetUp() override {
        requests->setHolding(true);
        ImageViewRequests::setShared(requests);
    }
    void TearDown() override { ImageViewRequests::setShared(nullptr); }
    ImgViewProtocol*& slotOf(BorderType slot) {
        switch (slot) {
            case BorderType::left:
                return container.leftView;
            case BorderType::right:
                return container.rightView;
            default:
                return container.centerView;
        }
    }
    bool isSubview(ImgViewProtocol* view) const {
        const auto& children = container.subviews();
        return std::find(children.begin(), children.end(), viewOf(*view)) != children.end();
    }

    ImageViewEnvironmentScope environment;
    std::shared_ptr<RecordingRequests> requests = std::make_shared<RecordingRequests>();
    ImgContainerView container{QRectF(0, 0, 800, 600)};
    ViewerImageSlots imageSlots{&container};
};

TEST_F(ViewerSlots, AViewLoadedAgainKeepsItsPlaceAndLosesItsLastPhotosLocation) {
    struct Row {
        const char* name;
        PHAsset before;
        // None: beyond the end of the list.
        std::optional<PHAsset> after;
        std::optional<GeoLocation> location;
    };
    const Row rows[] = {
        {"still to still without GPS", photo("a", false, zurich), photo("b", false, std::nullopt),
         std::nullopt},
        {"still to still with other GPS", photo("a", false, zurich), photo("b", false, lisbon),
         lisbon},
        {"still to still with a NaN latitude", photo("a", false, zurich),
         photo("b", false, noNumber), std::nullopt},
        {"still to live without GPS", photo("a", false, zurich), photo("b", true, std::nullopt),
         std::nullopt},
        {"live to still with GPS", photo("a", true, lisbon), photo("b", false, zurich), zurich},
        {"live to live without GPS", photo("a", true, zurich), photo("b", true, std::nullopt),
         std::nullopt},
        {"still to nothing", photo("a", false, zurich), std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        for (BorderType slot : {BorderType::none, BorderType::left, BorderType::right}) {
            SCOPED_TRACE(testing::Message() << row.name << ", slot " << int(slot));
            QVector<PHAsset> list{row.before};
            imageSlots.makeImageView(list, 0, slotOf(slot), slot);
            ImgViewProtocol* old = slotOf(slot);
            ASSERT_TRUE(old->location().has_value());
            const QRectF frame(30 + int(slot), 40, 500, 300);
            old->setFrame(frame);
            const BorderType side = old->borderType();
            const bool swaps =
                row.after && row.after->mediaSubtypes() != row.before.mediaSubtypes();

            if (row.after)
                list = {*row.after};
            else
                list = {};
            imageSlots.makeImageView(list, 0, old, slot);

            ImgViewProtocol* now = slotOf(slot);
            // Carried over: the place, the side, the centre's frame.
            EXPECT_EQ(now == old, !swaps);
            EXPECT_TRUE(isSubview(now));
            EXPECT_EQ(now->borderType(), side);
            // The container places the neighbours itself.
            if (slot == BorderType::none)
                EXPECT_EQ(now->frame(), frame);
            // Set anew: the photo, its number, its kind, its location.
            EXPECT_EQ(now->asset().has_value(), row.after.has_value());
            if (row.after) {
                EXPECT_EQ(now->asset()->localIdentifier(), row.after->localIdentifier());
                EXPECT_EQ(now->isLivePhotoView(), row.after->mediaSubtypes() != 0);
            }
            EXPECT_EQ(now->index(), 1);
            ASSERT_EQ(now->location().has_value(), row.location.has_value());
            if (row.location) {
                EXPECT_EQ(now->location()->latitude, row.location->latitude);
                EXPECT_EQ(now->location()->longitude, row.location->longitude);
            }
            // A swapped view has the slot's standard look.
            if (swaps) {
                EXPECT_EQ(now->autoresizingMask(), 63u);
                EXPECT_EQ(viewOf(*now)->contentMode(), UIViewContentMode::scaleAspectFit);
                EXPECT_FALSE(viewOf(*now)->backgroundColor().isValid());
            }
            // Back to a still view without location for the next row.
            imageSlots.makeImageView({photo("reset", false, std::nullopt)}, 0, now, slot);
        }
    }
}

TEST_F(ViewerSlots, FillingLoadsOnlyTheViewsWhoseNumberChangedAndEmptiesTheMissingNeighbour) {
    const QVector<PHAsset> list{photo("a", false, zurich), photo("b", false, std::nullopt),
                                photo("c", true, lisbon)};
    imageSlots.fill(list, 0, std::nullopt);
    EXPECT_EQ(container.centerView->index(), 1);
    EXPECT_EQ(container.leftView->index(), 0);
    EXPECT_FALSE(container.leftView->asset().has_value());
    EXPECT_EQ(container.rightView->index(), 2);
    EXPECT_TRUE(imageSlots.centreHasLocation());

    // The container rotated its views for a browse to the right: only the
    // new right neighbour loads, and the centre's location is its own.
    std::swap(container.leftView, container.centerView);
    std::swap(container.centerView, container.rightView);
    requests->clear();
    imageSlots.fill(list, 1, list[0]);
    EXPECT_EQ(container.centerView->index(), 2);
    EXPECT_EQ(container.leftView->index(), 1);
    EXPECT_EQ(container.rightView->index(), 3);
    EXPECT_FALSE(imageSlots.centreHasLocation());
    EXPECT_TRUE(container.rightView->isLivePhotoView());
    ASSERT_EQ(requests->requests().size(), 1u);
    EXPECT_EQ(requests->requests()[0].assetId, QStringLiteral("c"));

    // At the last photo the right view holds nothing.
    imageSlots.fill(list, 2, list[1]);
    EXPECT_EQ(container.rightView->index(), 0);
    EXPECT_FALSE(container.rightView->asset().has_value());
    imageSlots.emptyNeighbours();
    imageSlots.emptyCentre();
    for (ImgViewProtocol* view : {container.leftView, container.centerView, container.rightView}) {
        EXPECT_EQ(view->index(), 0);
        EXPECT_FALSE(view->asset().has_value());
    }
}

}  // namespace
}  // namespace vorla::test
