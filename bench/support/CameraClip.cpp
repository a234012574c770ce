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

namespace {

// The grain's bit rate in Mbit/s, in proportion to the frame's pixels.
double grainMegabits(const Shape& shape) {
    const double per1080p = shape.hevcMain10 ? 15.0 : 12.0;
    return per1080p * shape.width * shape.height / (double(Width) * Height);
}

QStringList videoCodec(const Shape& shape) {
    const QString gop = shape.keyframeEvery > 0
                            ? QStringLiteral(":keyint=%1:min-keyint=%1").arg(shape.keyframeEvery)
                            : QString();
    if (shape.hevcMain10) {
        return {"-c:v",      "libx265",      "-preset",
                "ultrafast", "-x265-params", "log-level=error:bframes=3" + gop,
                "-pix_fmt",  "yuv420p10le"};
    }
    const QStringList everyFrames = shape.keyframeEvery > 0
                                        ? QStringList{"-g", QString::number(shape.keyframeEvery)}
                                        : QStringList{};
    return QStringList{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"} +
           everyFrames;
}

} // namespace

bool make(const QString& path, const Shape& shape) {
    QString video = QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                        .arg(shape.width)
                        .arg(shape.height)
                        .arg(FramesPerSecond)
                        .arg(shape.seconds);
    QStringList rate;
    if (shape.cameraGrain) {
        video += QStringLiteral(",noise=alls=8:allf=t+u");
        const double megabits = grainMegabits(shape);
        const auto kbps = [](double mbps) {
            return QStringLiteral("%1k").arg(qRound(mbps * 1000));
        };
        rate = {"-b:v",     kbps(megabits),        "-maxrate", kbps(megabits * 4 / 3),
                "-bufsize", kbps(megabits * 4 / 3)};
    }
    const QString audio =
        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(shape.seconds);
    return runToEnd(QStringLiteral("ffmpeg"),
                    QStringList{"-v", "error", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                                audio, "-ac", "2"} +
                        videoCodec(shape) + rate +
                        QStringList{"-c:a", "aac", "-b:a", "192k", "-y", path});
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
