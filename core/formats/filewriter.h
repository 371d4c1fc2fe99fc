#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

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

// What writing over a file in place needs: the user's agreement, asked with the reason a safe
// save is impossible, and a folder of the program's own where a copy of the old file is kept
// until the new one is complete. Without either, a file is never written in place.
struct InPlaceSave {
    std::function<bool(const QString &why)> agree;
    QString copyFolder;
};

// Writes `bytes` to `path` as a whole or not at all: into a temporary file beside the target
// that replaces it only when complete. Only when that temporary file cannot be created beside
// an existing, writable regular file (a folder the user may not add files to), and `inPlace`
// allows it, is the target written in place: its old bytes are first kept in the copy folder,
// with a note naming the target, so that a save cut short (even by a kill) can be undone at the
// next start; on a failure they are put back at once.
[[nodiscard]] SaveResult SaveFileBytes(const QString &path, const QByteArray &bytes,
                                       const InPlaceSave &inPlace = {});

// A save in place that did not finish: the file it was writing over and the copy of that
// file as it was before.
struct UnfinishedSave {
    QString target;
    QString copy;
    QString note; // the note that names them; removed once the save is settled
};
// The unfinished saves whose notes lie in `copyFolder`. A note whose target already holds the
// bytes that were being written, or still holds the old ones, is settled and removed here.
[[nodiscard]] std::vector<UnfinishedSave> FindUnfinishedSaves(const QString &copyFolder);
// Puts the copy back over its target (in place); "" or why it failed. The copy and its note
// are removed once the old bytes are back.
[[nodiscard]] QString RestoreUnfinishedSave(const UnfinishedSave &save);
// Forgets the save: the note goes, the copy stays where it is for the user.
void KeepUnfinishedSave(const UnfinishedSave &save);

// A write past the process's file-size limit raises SIGXFSZ, whose default action ends the
// program. Ignored, the write comes back short and is reported like a full disk.
void IgnoreFileSizeSignal();

} // namespace fry
