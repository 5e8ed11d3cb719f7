// The plainest page: a label in a view tree, so the gallery always has one.
#include "GalleryPage.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewport.h"

#include <QMainWindow>

VORLA_GALLERY_PAGE("label", [](vorla::gallery::PageContext& context) {
    using namespace vorla;
    auto* viewport = new UIViewport;
    context.window->setCentralWidget(viewport);
    auto* root = new UIView(QRectF(0, 0, 1280, 800));
    viewport->setRootView(root);
    auto* label = new UILabel(QRectF(40, 40, 600, 40));
    label->setText(QStringLiteral("Vorla UI gallery"));
    root->addSubview(label);
});
