// The delegate resumes the missing feature vectors through one call of the
// processor, which queues at most one such pass at a time.

#include "LibraryTestSupport.h"
#include "model/DelegateScreens.h"

namespace vorla {
namespace {

class MapScreenStandIn : public QObject, public LibraryMapScreen {
  public:
    explicit MapScreenStandIn(LibraryProcessor& processor) : processor_(processor) {}
    void storeImageShownInMapCenter() override {}
    void resumeLibraryPass() override { processor_.resumeLibraryPass(); }

  private:
    LibraryProcessor& processor_;
};

class ResumePass : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        ASSERT_TRUE(test::MediaFixtures::writeJpeg(library.path("a.jpg")));
        library.open();
        processor.setStepHook([this](LibraryProcessor::PassStep step) {
            if (step == LibraryProcessor::PassStep::started)
                ++passes;
        });
        delegate.rootNavigationStack = [this] { return std::vector<QObject*>{&map}; };
    }
    MapScreenStandIn map{processor};
    std::atomic<int> passes{0};
};

TEST_F(ResumePass, ActivationsQueueOnePassWhileOneIsWaitingOrRunning) {
    delegate.applicationDidBecomeActive();  // nothing missing: no pass
    settleProcessor();
    EXPECT_EQ(passes, 0);

    delegate.hasMissingFeatureVectors = true;
    // While an analysis holds the semaphore, the pass waits.
    test::SemaphoreHolder analysis(processor.processLibrarySemaphore());
    for (int i = 0; i < 5; ++i)
        delegate.applicationDidBecomeActive();
    analysis.release();
    settleProcessor();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(computedCount("a.jpg"), 1);

    // Once it has run, the next activation queues the next one.
    delegate.hasMissingFeatureVectors = true;
    delegate.applicationDidBecomeActive();
    settleProcessor();
    EXPECT_EQ(passes, 2);
}

}  // namespace
}  // namespace vorla
