#include "filter/FilterViewController.h"

#include "model/CollectionSelection.h"
#include "navigation/HelpAction.h"
#include "platform/ui/Localization.h"
#include "platform/ui/OpaquePage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace vorla {

FilterViewController::FilterViewController() {
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
}

bool FilterViewController::selectionHasChanged() {
    return CollectionSelection::forceSelectionChanged();
}

void FilterViewController::loadView() {
    setTitle(NSLocalizedString(QStringLiteral("Filter")));
    auto* page = makeOpaquePage(Qt::white, Qt::black);
    auto* layout = new QVBoxLayout(page);
    auto* note = new QLabel(NSLocalizedString(QStringLiteral("Every image is on the map.")));
    auto* grid = new QPushButton(NSLocalizedString(QStringLiteral("Show Collection")));
    auto* back = new QPushButton(NSLocalizedString(QStringLiteral("Map")));
    layout->addWidget(note);
    layout->addWidget(grid);
    layout->addWidget(back);
    layout->addStretch();
    QObject::connect(grid, &QPushButton::clicked, this,
                     [this] { performSegue(showCollectionSegue, this); });
    QObject::connect(back, &QPushButton::clicked, this,
                     [this] { performSegue(unwindToMapSegue, this); });
    setContentWidget(page);
}

}  // namespace vorla
