#include "CameraClip.h"

#include <QProcess>
#include <sys/resource.h>

namespace CameraClip {

bool runToEnd(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool make(const QString& path, const Shape& shape) {
    QString video = QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                        .arg(shape.width)
                        .arg(shape.height)
                        .arg(FramesPerSecond)
                        .arg(shape.seconds);
    QStringList rate;
    if (shape.cameraGrain) {
        video += QStringLiteral(",noise=alls=8:allf=t+u");
        rate = {"-b:v", "12M", "-maxrate", "16M", "-bufsize", "16M"};
    }
    const QString audio =
        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(shape.seconds);
    return runToEnd(
        QStringLiteral("ffmpeg"),
        QStringList{"-v", "error", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i", audio, "-ac",
                    "2", "-c:v", "libx264", "-preset", "veryfast"} +
            rate + QStringList{"-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-y", path});
}

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    double seconds = 0;
    for (const timeval& time : {usage.ru_utime, usage.ru_stime}) {
        seconds += double(time.tv_sec) + double(time.tv_usec) / 1e6;
    }
    return seconds;
}

} // namespace CameraClip
