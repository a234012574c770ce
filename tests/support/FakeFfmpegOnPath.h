#pragma once

#include <QByteArray>
#include <QTemporaryDir>

// For code that starts "ffmpeg" by name: while it lives, PATH begins with a folder whose
// `ffmpeg` is the fake one in the given FAKE_FFMPEG_MODE; with an empty mode PATH holds only
// an empty folder, so no ffmpeg can be found. The destructor restores PATH and the mode.
class FakeFfmpegOnPath {
public:
    explicit FakeFfmpegOnPath(const QByteArray& mode);
    ~FakeFfmpegOnPath();

    FakeFfmpegOnPath(const FakeFfmpegOnPath&) = delete;
    FakeFfmpegOnPath& operator=(const FakeFfmpegOnPath&) = delete;

private:
    QTemporaryDir m_folder;
    QByteArray m_savedPath;
};

// How many fake ffmpeg processes this process has started and not yet reaped, found through
// /proc; other test programs running beside it do not count.
int runningFakeFfmpegs();
