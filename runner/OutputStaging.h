#pragma once

#include <QString>

namespace Reelprep {

// Keeps a half-written output away from its final name: ffmpeg writes to a temporary file in
// the same folder with the same extension (so ffmpeg still picks the format from it), which
// becomes the final file only by commit(). Used on the runner's thread.
class OutputStaging {
public:
    explicit OutputStaging(QString finalPath);

    const QString& finalPath() const { return m_finalPath; }
    const QString& temporaryPath() const { return m_temporaryPath; }

    // Renames the temporary file to the final name, never replacing a file that is there.
    // On failure returns why and leaves the temporary file for discard().
    QString commit();
    // Removes the temporary file, if ffmpeg created one.
    void discard();

private:
    QString m_finalPath;
    QString m_temporaryPath;
};

} // namespace Reelprep
