#pragma once

#include <QString>

namespace Reelprep {

// Keeps a half-written output away from its final name: ffmpeg writes to a temporary file in
// the same folder with the same extension (so ffmpeg still picks the format from it), which
// becomes the final file only by commit(). Used on the runner's thread.
class OutputStaging {
public:
    explicit OutputStaging(QString finalPath);

    // Creates the temporary file, empty, under a name no one else holds (numbered when the
    // first is taken), so two runs of the same job never write into one file and neither ever
    // removes the other's. Returns why it cannot, or an empty string.
    QString reserve();

    const QString& finalPath() const { return m_finalPath; }
    const QString& temporaryPath() const { return m_temporaryPath; }

    // Renames the temporary file to the final name. A file already there is replaced (in one
    // atomic rename, so the old file stays whole until the new one takes its place) only when
    // `replaceExisting`; otherwise it is left alone and the commit fails.
    // On failure returns why and leaves the temporary file for discard().
    QString commit(bool replaceExisting = false);
    // Removes the temporary file, if reserve() created it and it is still there.
    void discard();

private:
    QString replaceFinal();
    QString renameError(const QString& why) const;

    QString m_finalPath;
    QString m_temporaryPath;
    bool m_reserved = false;
};

} // namespace Reelprep
