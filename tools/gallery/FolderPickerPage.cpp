// The document picker exporting two made-up files: its folder dialog opens
// over a plain screen; choosing a folder copies them there.
#include "GalleryPage.h"

#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UIViewController.h"

#include <QDebug>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Prints the URLs the picker reports, or that it was cancelled, so the result can be checked from
// the terminal.
struct PrintOutcome : vorla::UIDocumentPickerDelegate {
    void documentPickerDidPickDocumentsAt(vorla::UIDocumentPickerViewController&,
                                          const QVector<QUrl>& urls) override {
        qInfo() << "picked" << urls;
    }
    void documentPickerWasCancelled(vorla::UIDocumentPickerViewController&) override {
        qInfo() << "cancelled";
    }
};

}  // namespace

VORLA_GALLERY_PAGE("folderpicker", [](vorla::gallery::PageContext& context) {
    using namespace vorla;
    // Static because the files are copied long after this builder returns, when a folder is
    // chosen. The directory and its files are removed when the object is destroyed at program
    // exit.
    static QTemporaryDir files;
    static PrintOutcome outcome;
    QVector<QUrl> urls;
    for (const char* name : {"IMG_0001.JPG", "video1.mov"}) {
        // The file closes at the end of each pass, so its data is written out before the picker is
        // made. The content is 1 MiB of the letter x; only the names look like a photo and a
        // video.
        QFile file(files.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(1 << 20, 'x'));
        urls.push_back(QUrl::fromLocalFile(file.fileName()));
    }
    auto* screen = new UIViewController;
    context.window->setCentralWidget(screen->pageWidget());
    screen->setParent(context.window);
    // `urls` is captured by value because the local vector is gone when the timer fires; the
    // static delegate needs no capture.
    QTimer::singleShot(300, screen, [screen, urls] {
        auto* picker =
            new UIDocumentPickerViewController(urls, UIDocumentPickerMode::exportToService);
        picker->setDelegate(&outcome);
        screen->present(picker, true);
    });
});
