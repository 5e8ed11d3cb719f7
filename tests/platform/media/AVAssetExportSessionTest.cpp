/*
 * Exports a short generated clip through passthrough sessions and checks the status, the error
 * text and what is left on disk. The tests share one path: make a session from the fixture's
 * asset, let runExport set the target, start it and wait for the completion, then read the
 * session's state. The failure cases also check that an earlier file is untouched and that no
 * partial file stays behind.
 */
#include "platform/media/AVAssetExportSession.h"
#include "platform/media/AVPlayerItem.h"
#include "platform/media/AVURLAsset.h"

#include "FileSizeLimit.h"
#include "FolderContents.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace vorla {
namespace {

class AVAssetExportSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source_ = dir_.filePath("clip.mov");
        ASSERT_TRUE(test::writeVideo(source_, {64, 48}, 0.5));
        asset_ = AVURLAsset::make(QUrl::fromLocalFile(source_));
    }

    // Runs the export and waits for its one completion.
    AVAssetExportSessionStatus runExport(const std::shared_ptr<AVAssetExportSession>& session,
                                         const QString& target, bool cancelFirst = false) {
        session->setOutputURL(QUrl::fromLocalFile(target));
        session->setOutputFileType(AVFileTypeMPEG4);
        // Cancelled before the export starts, so the outcome does not depend on how fast the copy
        // runs. The completion is still expected to be called.
        if (cancelFirst)
            session->cancelExport();
        // The callback shares ownership of the counter, so a completion that arrives after this
        // method has returned still finds it alive.
        auto completions = std::make_shared<std::atomic<int>>(0);
        session->exportAsynchronously([completions] { ++*completions; });
        EXPECT_TRUE(test::waitUntil([&] { return completions->load() > 0; }));
        EXPECT_EQ(completions->load(), 1);
        return session->status();
    }

    QTemporaryDir dir_;
    QString source_;
    std::shared_ptr<AVURLAsset> asset_;
};

TEST_F(AVAssetExportSessionTest, AssetReadsItsMetadataAndPlayerItemPlaysItsFile) {
    // The tolerance allows for a clip whose length does not come out at exactly half a second.
    EXPECT_NEAR(asset_->duration(), 0.5, 0.15);
    EXPECT_EQ(asset_->naturalSize(), QSize(64, 48));
    AVPlayerItem item(asset_);
    EXPECT_EQ(item.url(), QUrl::fromLocalFile(source_));
    // A missing file still yields an asset object; it just reports a duration of zero and an empty
    // size.
    const auto missing = AVURLAsset::make(QUrl::fromLocalFile(dir_.filePath("none.mov")));
    EXPECT_EQ(missing->duration(), 0);
    EXPECT_TRUE(missing->naturalSize().isEmpty());
}

TEST_F(AVAssetExportSessionTest, PassthroughCopiesTheOriginalUnchanged) {
    auto session = AVAssetExportSession::make(asset_, AVAssetExportPresetPassthrough);
    ASSERT_TRUE(session);
    const QString target = dir_.filePath("video.mp4");
    EXPECT_EQ(runExport(session, target), AVAssetExportSessionStatus::completed);
    QFile a(source_), b(target);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The bytes match even though the target is named .mp4 and typed MPEG-4 while the source is a
    // .mov: passthrough does not rewrite the container.
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_TRUE(session->error().isEmpty());
}

TEST_F(AVAssetExportSessionTest, ExistingTargetFailsAndCancelLeavesNoFile) {
    const QString existing = dir_.filePath("taken.mp4");
    ASSERT_TRUE(test::writeBytes(existing, "keep"));
    auto failing = AVAssetExportSession::make(asset_, AVAssetExportPresetPassthrough);
    EXPECT_EQ(runExport(failing, existing), AVAssetExportSessionStatus::failed);
    EXPECT_FALSE(failing->error().isEmpty());
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The failed export must neither replace nor truncate the file that was there first.
    EXPECT_EQ(kept.readAll(), "keep");

    auto cancelled = AVAssetExportSession::make(asset_, AVAssetExportPresetPassthrough);
    const QString target = dir_.filePath("cancelled.mp4");
    EXPECT_EQ(runExport(cancelled, target, true), AVAssetExportSessionStatus::cancelled);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(AVAssetExportSessionTest, AFullDiskFailsTheExportAndLeavesNoFile) {
    // The limit cuts the copy short: at once, in its middle, one byte before
    // its end (a tail small enough to wait in a buffer until the rename).
    const qint64 size = QFileInfo(source_).size();
    // For a clip of 10,000 bytes the limits would be 0, 5,000 and 9,999.
    for (const qint64 room : {qint64(0), size / 2, size - 1}) {
        SCOPED_TRACE(room);
        auto session = AVAssetExportSession::make(asset_, AVAssetExportPresetPassthrough);
        // Each round has a target of its own, so a file left by one round cannot make the next
        // fail for merely existing.
        const QString target = dir_.filePath(QStringLiteral("full-%1.mp4").arg(room));
        AVAssetExportSessionStatus status;
        {
            // The limit covers only this block. The export ends inside it because runExport waits,
            // and the checks below run without the limit.
            test::FileSizeLimit full(static_cast<rlim_t>(room));
            status = runExport(session, target);
        }
        EXPECT_EQ(status, AVAssetExportSessionStatus::failed);
        EXPECT_FALSE(session->error().isEmpty());
        EXPECT_FALSE(QFile::exists(target));
    }
    // Lists the whole folder, so a leftover under a temporary name would be noticed as well as one
    // under the target's name.
    EXPECT_EQ(test::folderEntries(dir_.path()), QStringList{"clip.mov"});
}

TEST_F(AVAssetExportSessionTest, OnlyPassthroughOfAFileBackedAssetMakesASession) {
    // Three refusals, each with a null session: another preset, no asset, and an asset whose URL
    // is not a local file.
    EXPECT_FALSE(AVAssetExportSession::make(asset_, "AVAssetExportPresetHighestQuality"));
    EXPECT_FALSE(AVAssetExportSession::make(nullptr, AVAssetExportPresetPassthrough));
    auto remote = AVURLAsset::make(QUrl("https://example.invalid/a.mov"));
    EXPECT_FALSE(AVAssetExportSession::make(remote, AVAssetExportPresetPassthrough));
}

}  // namespace
}  // namespace vorla
