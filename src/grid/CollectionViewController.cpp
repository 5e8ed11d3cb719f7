#include "grid/CollectionViewController.h"

#include "navigation/HelpAction.h"
#include "platform/ui/Localization.h"
#include "platform/ui/OpaquePage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace vorla {

CollectionViewController::CollectionViewController() {
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
}

void CollectionViewController::loadView() {
    setTitle(NSLocalizedString(QStringLiteral("Collection")));
    auto* page = makeOpaquePage(Qt::white, Qt::black);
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
