#include "FileAccess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace quillon {

namespace {
QString NotRegularReason(mode_t mode)
{
    if (S_ISDIR(mode)) return QStringLiteral("not a regular file (a folder)");
    if (S_ISFIFO(mode)) return QStringLiteral("not a regular file (a named pipe)");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("not a regular file (a device)");
    if (S_ISSOCK(mode)) return QStringLiteral("not a regular file (a socket)");
    return QStringLiteral("not a regular file");
}
} // namespace

bool OpenRegularFile(QFile &file, const QString &fileName, QString *error, qint64 maxBytes)
{
    QString ignored;
    QString &why = error ? *error : ignored;
    if (fileName.isEmpty()) {
        why = QStringLiteral("no file name");
        return false;
    }
    const QByteArray native = QFile::encodeName(fileName);
    // Non-blocking, so that a named pipe does not wait for a writer; the mode is
    // checked on what was opened, not on the name, so nothing can swap it between.
    // A folder opens read-only too and is refused by its mode like the rest.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        // A name whose bytes were not valid UTF-8 reached us with replacement
        // characters, so it names another (missing) file: say that, not "missing".
        if (err == ENOENT && fileName.contains(QChar::ReplacementCharacter))
            why = QStringLiteral("its name is not valid UTF-8, so the file cannot be named; rename it");
        else why = QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = NotRegularReason(st.st_mode);
        return false;
    }
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        ::close(fd);
        why = QStringLiteral("the file is larger than %1 bytes (%2 bytes)").arg(maxBytes).arg(qint64(st.st_size));
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = file.errorString();
        return false;
    }
    return true;
}

QString CannotOpenMessage(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, reason);
}

bool OpenSaveFile(QSaveFile &file)
{
    // Past a file-size limit the system raises SIGXFSZ, which ends the process by
    // default; ignored, the write fails with EFBIG and the save reports it.
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGXFSZ, SIG_IGN); });
    return file.open(QIODevice::WriteOnly);
}

bool CommitSaveFile(QSaveFile &file, QString *error)
{
    // commit() closes the file, and a failure to write the last buffered bytes
    // there would not stop the rename: write them out and check first.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace quillon
