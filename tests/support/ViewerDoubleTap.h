#pragma once
// A double tap on the viewer's photo as the mouse gives it, for the viewer's
// tests. Main thread only.

#include "ViewerTestAccess.h"
#include "imageviews/ImgContainerView.h"
#include "platform/ui/UIViewport.h"

#include <QTest>

namespace vorla::test {

// A double tap of the mouse near the middle of the shown photo. Each one
// lands a little beside the one before, so that it starts a tap count of its
// own however soon it follows.
inline void doubleTapPhoto(const ImageViewController* viewer) {
    static int calls = 0;
    const QPointF beside((calls++ % 4) * 16.0 - 24.0, 0);
    const ImgContainerView* container = containerOf(viewer);
    QWidget* surface = viewer->viewport()->viewport();
    const QPoint point =
        container->convertPointToView(container->centerView->center() + beside, nullptr).toPoint();
    for (int i = 0; i < 2; ++i) {
        QTest::mousePress(surface, Qt::LeftButton, {}, point);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, point);
    }
}

}  // namespace vorla::test
