#pragma once

#include <QByteArray>
#include <QString>

namespace fry {

// What a save did. The old file is never left half written: either the new bytes are all
// there, or the old ones are.
struct SaveResult {
    enum class Outcome {
        Saved,            // written beside the target and renamed over it
        SavedInPlace,     // no file could be created in the folder: the target was overwritten
        Failed,           // nothing changed on disk
        FailedRestored,   // the in-place write failed and the old bytes were put back
        FailedNotRestored // the in-place write failed and the old bytes could not be put back
    };
    Outcome outcome = Outcome::Failed;
    QString reason; // why it failed, or why it was written in place
    QString path;

    [[nodiscard]] bool saved() const { return outcome == Outcome::Saved || outcome == Outcome::SavedInPlace; }
    // The text for the user, naming the file as `what` ("the data file") when given; "" for an
    // ordinary save.
    [[nodiscard]] QString message(const QString &what = QString()) const;
};

// Writes `bytes` to `path` as a whole or not at all: into a temporary file beside the target
// that replaces it only when complete. Only when that temporary file cannot be created beside
// an existing, writable regular file (a folder the user may not add files to) is the target
// written in place, after its old bytes are kept in memory to be put back on a failure.
[[nodiscard]] SaveResult SaveFileBytes(const QString &path, const QByteArray &bytes);

// A write past the process's file-size limit raises SIGXFSZ, whose default action ends the
// program. Ignored, the write comes back short and is reported like a full disk.
void IgnoreFileSizeSignal();

} // namespace fry
