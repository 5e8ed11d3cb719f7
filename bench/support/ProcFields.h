#pragma once
// The "name value" lines of a /proc file (meminfo, vmstat, a process's
// status), handed out one at a time: the name with any trailing colon, the
// value as the file writes it (kB or pages; the caller knows which). A file
// that cannot be read hands out nothing.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

template <class Use>
void forEachProcField(const QString& path, Use use) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2)
            use(fields[0], fields[1].toDouble());
    }
}
