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

// Width x Height, FramesPerSecond, Seconds of H.264 (testsrc2) with stereo AAC, written to
// `path`.
bool make(const QString& path);

// Runs a program to its end with no input and no standard output; false when it could not start
// or did not exit with 0.
bool runToEnd(const QString& program, const QStringList& arguments);

// CPU seconds (user and system) of every child this process has waited for so far.
double childrenCpuSeconds();

} // namespace CameraClip
