// State files made to exhaust the start-up load: each shares one part from
// many places. Small forms of the same shapes still decode; the large ones,
// which would make far more than the file holds, are refused whole.

#include "HostileArchives.h"

#include "model/History.h"
#include "model/ModelArchive.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorla {
namespace {

namespace hostile = test::hostile;

bool decodesImages(const QByteArray& bytes) {
    return static_cast<bool>(ModelArchive::decodeImageInfoStorage(bytes));
}
bool decodesSelection(const QByteArray& bytes) {
    return static_cast<bool>(ModelArchive::decodeImageSelectionStorage(bytes));
}
bool decodesHistory(const QByteArray& bytes) {
    const auto plist = PropertyList::fromBinaryData(bytes);
    return plist && History<QString>::fromPropertyList(*plist);
}

TEST(HostileStateFiles, SharedPartsCopiedAtEveryReferenceAreRefused) {
    struct Case {
        const char* what;
        std::function<QByteArray(int)> make;  // by scale
        std::function<bool(const QByteArray&)> decodes;
        int small;
        int large;
    };
    const Case cases[] = {
        {"map rows that are one shared row", [](int n) { return hostile::sharedRowMap(n, n); },
         decodesImages, 20, 3000},
        {"records sharing one vector",
         [](int n) { return hostile::sharedVectorRecords(n, 5 * n, false); }, decodesImages, 20,
         2000},
        {"records sharing one vector in the old form",
         [](int n) { return hostile::sharedVectorRecords(n, n, true); }, decodesImages, 20, 3000},
        {"searches sharing one photo list",
         [](int n) { return hostile::sharedPhotoSearches(n, n); }, decodesSelection, 20, 2000},
        {"selections sharing one album dictionary",
         [](int n) { return hostile::sharedAlbumSelections(n, n); }, decodesSelection, 20, 1500},
        {"a history of one shared long text",
         [](int n) { return hostile::sharedTextHistory(n, 10 * n); }, decodesHistory, 20, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.decodes(c.make(c.small)));
        const QByteArray large = c.make(c.large);
        EXPECT_LT(large.size(), 100 * 1024);
        EXPECT_FALSE(c.decodes(large));
    }
}

}  // namespace
}  // namespace vorla
