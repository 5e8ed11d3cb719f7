#pragma once
// The program-wide set of the file names the current export has written
// (`usedExportFileNames`), so that two images proposed under one name do not
// replace each other. The grid empties it at the start of each export, the
// viewer before it writes its image; emptying the export folder leaves it.
// Written from the image requests' result handlers and the grid's export
// thread: one lock guards the set, every call is safe from any thread.

#include "model/ExportFileNaming.h"

#include <QSet>
#include <QString>

namespace vorla::UsedExportFileNames {

QSet<QString> snapshot();
bool contains(const QString& fileName);
void clear();
// The first free name for `name`, reserved in the same step, so that two
// threads never pick the same one.
QString reserve(const ProposedExportName& name);
// Frees a reserved name whose file could not be written.
void release(const QString& fileName);

}  // namespace vorla::UsedExportFileNames
