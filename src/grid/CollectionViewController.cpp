#include "grid/CollectionViewController.h"

#include "platform/ui/Localization.h"

#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace vorla {

void CollectionViewController::loadView() {
    setTitle(NSLocalizedString(QStringLiteral("Collection")));
    auto* page = new QWidget;
    // Its own light background: the window behind the screens is black.
    page->setAutoFillBackground(true);
    QPalette colours = page->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    page->setPalette(colours);
    auto* layout = new QGridLayout(page);
    auto* back = new QPushButton(NSLocalizedString(QStringLiteral("Map")));
    layout->addWidget(new QLabel(NSLocalizedString(QStringLiteral("No images"))), 0, 0);
    layout->addWidget(back, 1, 0);
    layout->setRowStretch(2, 1);
    QObject::connect(back, &QPushButton::clicked, this,
                     [this] { performSegue(unwindToMapSegue, this); });
    setContentWidget(page);
}

}  // namespace vorla
