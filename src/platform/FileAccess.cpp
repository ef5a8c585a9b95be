#include "FileAccess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace quillon {

bool OpenRegularFile(QFile &file, const QString &fileName, QString *error)
{
    const QByteArray native = QFile::encodeName(fileName);
    // Non-blocking, so that a named pipe does not wait for a writer; the mode is
    // checked on what was opened, not on the name, so nothing can swap it between.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("not a regular file");
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return false;
    }
    return true;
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
