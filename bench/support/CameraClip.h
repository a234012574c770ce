#pragma once

#include <QString>
#include <QStringList>

// What the benchmarks convert, a clip as a camera writes one made with ffmpeg's lavfi sources,
// and how they run and time the programs that convert it.
namespace CameraClip {

inline constexpr int Width = 1920;
inline constexpr int Height = 1080;
inline constexpr int FramesPerSecond = 25;
inline constexpr int Seconds = 10;

// A clip's frame size and length; by default the benchmarks' 1080p 10 s clip.
struct Shape {
    int width = Width;
    int height = Height;
    int seconds = Seconds;
    // False: the clean test picture at libx264's own rate (about 5 Mbit/s at 1080p), cheap to
    // decode. True: with sensor grain at a camera's 12 Mbit/s, which costs as much to decode as
    // a camera's own 1080p H.264 file (bench/README.md).
    bool cameraGrain = false;
    // True: HEVC Main10 (4:2:0, 10-bit) with B-frames, as cameras and phones record 4K; its
    // grain at a camera's 60 Mbit/s at 4K (15 per 1080p). False: 8-bit H.264.
    bool hevcMain10 = false;
    // A keyframe every this many frames, as cameras keep their GOP; 0: where the encoder puts
    // them (x265: every 250).
    int keyframeEvery = 0;
};

// The 4K clip of the benchmarks that convert camera footage: HEVC 10-bit with grain, short
// enough for a benchmark run on 2 cores.
inline constexpr Shape Camera4K{
    .width = 3840, .height = 2160, .seconds = 3, .cameraGrain = true, .hevcMain10 = true};

// `shape` (testsrc2) at FramesPerSecond with stereo AAC, written to `path`.
bool make(const QString& path, const Shape& shape = {});

// Runs a program to its end with no input and no standard output; false when it could not start
// or did not exit with 0.
bool runToEnd(const QString& program, const QStringList& arguments);

// CPU seconds (user and system) of every child this process has waited for so far.
double childrenCpuSeconds();

} // namespace CameraClip
