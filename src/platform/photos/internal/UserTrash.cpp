#include "platform/photos/internal/UserTrash.h"

#include "platform/system/FileDescriptor.h"

#include <QDateTime>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla {

namespace {

qint64 deviceOfPath(const FilePath& path) {
    // A folder that does not exist yet will be made on its parent's system.
    for (FilePath p = path; !p.isEmpty(); p = p.parent()) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0)
            return qint64(st.st_dev);
        if (p == p.parent())
            break;
    }
    return -1;
}

FilePath topDirectoryOfPath(const FilePath& path) {
    const qint64 device = deviceOfPath(path);
    FilePath top = path;
    for (FilePath up = path.parent(); !up.isEmpty() && up != top; up = up.parent()) {
        if (deviceOfPath(up) != device)
            break;
        top = up;
    }
    return top;
}

QString systemError(int code = errno) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// How a folder that already exists is looked at: inside a trash, where the
// specification wants real folders, the link itself; on the way to the home
// trash, which the user may well keep elsewhere (a linked ~/.local/share or
// Trash), what the link leads to.
enum class Links { refused, followed };

int statOf(const FilePath& path, Links links, struct stat& st) {
    return links == Links::followed ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
}

// A folder of ours: made with mode 0700 when missing, a folder owned by the
// user. A failed check sets errno, so that the message names the cause.
bool ensurePrivateFolder(const FilePath& folder, Links links = Links::refused) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (statOf(folder, links, st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (st.st_uid != ::getuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Every missing folder on the way is made with mode 0700, as the base
// directory specification asks of the data folder; links on the way are
// followed.
bool ensurePrivateFolders(const FilePath& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    const FilePath parent = folder.parent();
    if (parent.isEmpty() || parent == folder || !ensurePrivateFolders(parent))
        return false;
    return ensurePrivateFolder(folder, Links::followed);
}

bool exists(const FilePath& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

UserTrash::UserTrash() : UserTrash(defaultHomeTrash(), {}) {}

UserTrash::UserTrash(FilePath homeTrash, FileSystems fileSystems)
    : homeTrash_(std::move(homeTrash)), fileSystems_(std::move(fileSystems)) {
    if (!fileSystems_.deviceOf)
        fileSystems_.deviceOf = deviceOfPath;
    if (!fileSystems_.topDirectoryOf)
        fileSystems_.topDirectoryOf = topDirectoryOfPath;
}

FilePath UserTrash::defaultHomeTrash() {
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/'))
        data = qgetenv("HOME") + "/.local/share";
    return FilePath::fromBytes(data).child(QByteArray("Trash"));
}

QByteArray UserTrash::encodedPath(const QByteArray& path) {
    return path.toPercentEncoding("/");
}

bool UserTrash::trashFor(const FilePath& file, qint64 device, FilePath& trash, FilePath& relativeTo,
                         QString* error) const {
    if (device == fileSystems_.deviceOf(homeTrash_)) {
        if (!ensurePrivateFolders(homeTrash_.parent()) ||
            !ensurePrivateFolder(homeTrash_, Links::followed)) {
            *error = QStringLiteral("the trash %1 cannot be made: %2")
                         .arg(homeTrash_.displayString(), systemError());
            return false;
        }
        trash = homeTrash_;
        relativeTo = {};
        return true;
    }
    const FilePath top = fileSystems_.topDirectoryOf(file);
    const QByteArray uid = QByteArray::number(::getuid());
    const FilePath shared = top.child(QByteArray(".Trash"));
    struct stat st;
    // The shared trash counts only when an administrator made it safe: a
    // real folder with the sticky bit, so that users cannot remove each
    // other's folders.
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        ensurePrivateFolder(shared.child(uid))) {
        trash = shared.child(uid);
        relativeTo = top;
        return true;
    }
    const FilePath own = top.child(".Trash-" + uid);
    if (ensurePrivateFolder(own)) {
        trash = own;
        relativeTo = top;
        return true;
    }
    *error =
        QStringLiteral("no trash can be used on the file system of %1").arg(file.displayString());
    return false;
}

bool UserTrash::moveOne(const FilePath& file, Trashed& trashed, QString* error) const {
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0) {
        *error = QStringLiteral("%1 cannot be found: %2").arg(file.displayString(), systemError());
        return false;
    }
    FilePath trash;
    FilePath relativeTo;
    if (!trashFor(file, fileSystems_.deviceOf(file), trash, relativeTo, error))
        return false;
    const FilePath files = trash.child(QByteArray("files"));
    const FilePath infos = trash.child(QByteArray("info"));
    if (!ensurePrivateFolder(files) || !ensurePrivateFolder(infos)) {
        *error = QStringLiteral("the trash %1 cannot be used: %2")
                     .arg(trash.displayString(), systemError());
        return false;
    }

    QByteArray original = file.bytes();
    if (!relativeTo.isEmpty() && file.isInside(relativeTo))
        original =
            original.mid(relativeTo.bytes().size() + (relativeTo.bytes().endsWith('/') ? 0 : 1));
    const QByteArray info =
        "[Trash Info]\nPath=" + encodedPath(original) + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        "\n";

    const QByteArray name = file.fileNameBytes();
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray extension = dot > 0 ? name.mid(dot) : QByteArray();
    // The info file is made first, exclusively: it reserves the name, and a
    // file in the trash without its info could never be put back.
    for (int n = 1; n < 10000; ++n) {
        const QByteArray candidate = n == 1 ? name : stem + '.' + QByteArray::number(n) + extension;
        const FilePath infoPath = infos.child(candidate + ".trashinfo");
        FileDescriptor infoFile(
            ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!infoFile.valid()) {
            if (errno == EEXIST)
                continue;
            *error = QStringLiteral("the trash %1 cannot be written: %2")
                         .arg(trash.displayString(), systemError());
            return false;
        }
        const FilePath target = files.child(candidate);
        if (exists(target)) {
            infoFile.reset();
            ::unlink(infoPath.c_str());
            continue;
        }
        // A short write is written on, and its own error is the one told.
        const int writeError = writeFully(infoFile.get(), info.constData(), size_t(info.size()));
        const bool closed = infoFile.close();
        if (writeError != 0 || !closed) {
            *error = QStringLiteral("the trash %1 cannot be written: %2")
                         .arg(trash.displayString(),
                              writeError != 0 ? systemError(writeError) : systemError());
            ::unlink(infoPath.c_str());
            return false;
        }
        if (::rename(file.c_str(), target.c_str()) != 0) {
            *error = QStringLiteral("%1 could not be moved to the trash: %2")
                         .arg(file.displayString(), systemError());
            ::unlink(infoPath.c_str());
            return false;
        }
        trashed = {file, target, infoPath};
        return true;
    }
    *error = QStringLiteral("the trash holds too many files named %1").arg(file.fileName());
    return false;
}

void UserTrash::putBack(const QList<Trashed>& trashed) const {
    for (auto it = trashed.rbegin(); it != trashed.rend(); ++it) {
        if (::rename(it->moved.c_str(), it->original.c_str()) == 0)
            ::unlink(it->info.c_str());
    }
}

bool UserTrash::moveToTrash(const QList<FilePath>& files, QString* error) const {
    QList<Trashed> done;
    for (const FilePath& file : files) {
        Trashed trashed;
        if (!moveOne(file, trashed, error)) {
            putBack(done);
            return false;
        }
        done.push_back(trashed);
    }
    return true;
}

}  // namespace vorla
