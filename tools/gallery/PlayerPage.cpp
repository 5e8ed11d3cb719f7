// The video player on a clip the ffmpeg tool makes from its test source (a
// player that says it cannot play it when the tool is missing).
#include "GalleryPage.h"

#include "platform/ui/AVPlayerViewController.h"
#include "platform/ui/UIViewController.h"

#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

VORLA_GALLERY_PAGE("player", [](vorla::gallery::PageContext& context) {
    using namespace vorla;
    // QTemporaryDir removes its folder when destroyed. Static storage keeps the clip on disk after
    // this function returns, when the player comes to read it.
    static QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    // Blocks until the tool ends, and its result is not looked at: without ffmpeg the page is
    // still built, on a path with no file. Both test sources are endless, so "-t 8" sets the
    // length, and "-y" keeps ffmpeg from asking about an existing clip.
    QProcess::execute(QStringLiteral("ffmpeg"), {"-v",
                                                 "error",
                                                 "-y",
                                                 "-f",
                                                 "lavfi",
                                                 "-i",
                                                 "testsrc2=size=1280x720:rate=30",
                                                 "-f",
                                                 "lavfi",
                                                 "-i",
                                                 "sine=frequency=440",
                                                 "-t",
                                                 "8",
                                                 "-c:v",
                                                 "libx264",
                                                 "-pix_fmt",
                                                 "yuv420p",
                                                 "-c:a",
                                                 "aac",
                                                 "-shortest",
                                                 clip});
    auto* screen = new UIViewController;
    context.window->setCentralWidget(screen->pageWidget());
    // Ties the controller's life to the window, which would otherwise own just its page widget.
    screen->setParent(context.window);
    // With the screen as context, the timer's call is dropped if the screen is destroyed within
    // the 300 ms.
    QTimer::singleShot(300, screen, [screen, clip] {
        auto* controller = new AVPlayerViewController;
        controller->setPlayer(std::make_unique<AVPlayer>(
            std::make_shared<AVPlayerItem>(AVURLAsset::make(QUrl::fromLocalFile(clip)))));
        // The completion may run after the controller is gone; the QPointer is then null and
        // play() is skipped.
        QPointer<AVPlayerViewController> shown(controller);
        screen->present(controller, true, [shown] {
            if (shown != nullptr)
                shown->player()->play();
        });
    });
});
