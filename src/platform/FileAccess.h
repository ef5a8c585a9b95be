#pragma once
// Opening files to read and committing files written, for every reader and writer
// of the program's files.
//
// - Reading: only a regular file is opened. A named pipe, a device or a folder
//   chosen as a file is refused at once (opening a pipe nobody writes to would
//   wait for ever, a device can stream without end).
// - Writing: a QSaveFile (temporary file, then rename) is committed only when
//   every byte reached the file. Whatever the device still buffers is written out
//   and checked first, and a file-size limit makes the write fail with an error
//   rather than end the program with its signal, so a save that cannot be written
//   whole reports failure and leaves the previous file in place.

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace quillon {

// Opens fileName read-only into file. False, with the reason in *error, for a
// missing or unreadable file or anything that is not a regular file.
bool OpenRegularFile(QFile &file, const QString &fileName, QString *error);

// Opens the save file for writing (see above). False with file.errorString().
bool OpenSaveFile(QSaveFile &file);

// Writes out what is buffered, then commits when no write failed. False, with the
// reason in *error, otherwise; the temporary file is then removed and the target
// file left as it was.
bool CommitSaveFile(QSaveFile &file, QString *error);

} // namespace quillon
