// Stands in for ffmpeg where the real one cannot show a behaviour on demand: a crash, a hang,
// a flood of output, a conversion standing still part way. FAKE_FFMPEG_MODE picks the
// behaviour; the last argument is the output.
// Modes: lines, each-output, creep, flood, crash, hang, ignore-term, progress, finish-on-term,
// read-stdin; stuck-on, which stands still as progress does where an argument holds
// FAKE_FFMPEG_STUCK_ON and leaves the other runs to the real ffmpeg; crash-on, which crashes so
// where an argument holds FAKE_FFMPEG_CRASH_ON; and real, alter-frame and
// damage-output, which leave every run to the real
// ffmpeg (FAKE_FFMPEG_REAL), the first as it is, the others spoiling what a conversion writes:
// a box drawn on its 13th frame, or bytes overwritten in the middle of its file.
// FAKE_FFMPEG_CALLS, when set, names a file to which each call adds its arguments, one line.
// FAKE_FFMPEG_ARGS, when set, names a file that receives the arguments, one per NUL.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string environment(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

void recordArguments(int argc, char* argv[]) {
    const std::string path = environment("FAKE_FFMPEG_ARGS");
    if (path.empty()) {
        return;
    }
    std::ofstream out(path, std::ios::binary);
    for (int i = 1; i < argc; ++i) {
        out << argv[i] << '\0';
    }
}

void recordCall(int argc, char* argv[]) {
    const std::string path = environment("FAKE_FFMPEG_CALLS");
    if (path.empty()) {
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) {
        out << argv[i] << (i + 1 < argc ? ' ' : '\n');
    }
}

void writeOutput(const char* path) {
    std::ofstream(path, std::ios::binary) << "partial data";
}

// Lines of about 80 characters, half ending in a bare CR, half in LF.
void flood(long count) {
    const std::string body(72, 'x');
    for (long i = 0; i < count; ++i) {
        std::fprintf(stderr, "frame=%06ld%s%c", i, body.c_str(), i % 2 ? '\n' : '\r');
    }
}

bool convertsToPartialFile(const char* output) {
    return std::string(output).find(".reelprep-partial") != std::string::npos;
}

// Runs the real ffmpeg with the arguments, `extra` put before the output; returns its exit code.
int runReal(int argc, char* argv[], const std::vector<std::string>& extra) {
    std::vector<std::string> arguments(argv, argv + argc - 1);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.emplace_back(argv[argc - 1]);
    std::vector<char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    const std::string real = environment("FAKE_FFMPEG_REAL", "/usr/bin/ffmpeg");
    const pid_t child = fork();
    if (child == 0) {
        execv(real.c_str(), pointers.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void overwriteMiddle(const char* path) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(0, std::ios::end);
    file.seekp(file.tellg() / 2);
    file << std::string(256, '\x55');
}

[[noreturn]] void sleepForever() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// "stuck-on", "crash-on": one input's conversion standing still, or crashing, among real ones.
std::string modeFor(int argc, char* argv[]) {
    std::string mode = environment("FAKE_FFMPEG_MODE", "lines");
    const bool crashes = mode == "crash-on";
    if (mode != "stuck-on" && !crashes) {
        return mode;
    }
    const std::string on = environment(crashes ? "FAKE_FFMPEG_CRASH_ON" : "FAKE_FFMPEG_STUCK_ON");
    for (int i = 1; i < argc; ++i) {
        if (!on.empty() && std::string(argv[i]).find(on) != std::string::npos) {
            return crashes ? "crash" : "progress";
        }
    }
    return "real";
}

} // namespace

int main(int argc, char* argv[]) {
    recordArguments(argc, argv);
    const std::string mode = modeFor(argc, argv);
    const char* output = argc > 1 ? argv[argc - 1] : "/dev/null";
    if (mode == "real" || mode == "alter-frame" || mode == "damage-output") {
        recordCall(argc, argv);
        if (mode == "real" || !convertsToPartialFile(output)) {
            return runReal(argc, argv, {});
        }
        if (mode == "alter-frame") {
            return runReal(argc, argv, {"-vf", "drawbox=w=8:h=8:c=white:t=fill:enable='eq(n,12)'"});
        }
        const int exitCode = runReal(argc, argv, {});
        overwriteMiddle(output);
        return exitCode;
    }
    std::fputs("fake ffmpeg starting\n", stderr);
    if (mode == "lines") {
        const long count = std::stol(environment("FAKE_FFMPEG_LINES", "3"));
        for (long i = 1; i <= count; ++i) {
            std::fprintf(stderr, "line %ld\n", i);
        }
        writeOutput(output);
        return std::atoi(environment("FAKE_FFMPEG_EXIT", "0").c_str());
    }
    if (mode == "each-output") {
        // Eight bytes into every partial file it is given, as a decoding ffmpeg writing several
        // outputs leaves them when it fails.
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]).find(".reelprep-partial") != std::string::npos) {
                std::ofstream(argv[i], std::ios::binary) << "8 bytes!";
            }
        }
        return std::atoi(environment("FAKE_FFMPEG_EXIT", "0").c_str());
    }
    if (mode == "creep") {
        // A slow conversion that moves: a frame every 0.4 s for 3 s, then done.
        for (int frame = 1; frame <= 8; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            std::fprintf(stderr, "frame=%5d fps=2.5 q=-0.0 size=0kB time=00:00:%05.2f\r", frame,
                         frame * 0.04);
            std::fflush(stderr);
        }
        writeOutput(output);
        return 0;
    }
    if (mode == "flood") {
        flood(std::stol(environment("FAKE_FFMPEG_LINES", "200000")));
        writeOutput(output);
        return 0;
    }
    if (mode == "finish-on-term") {
        // Finishes its work just as a stop arrives: the exit status says it completed.
        std::signal(SIGTERM, [](int) {});
        std::fputs("working\n", stderr);
        std::fflush(stderr);
        pause();
        writeOutput(output);
        return 0;
    }
    if (mode == "read-stdin") {
        // Reads its input to the end, as ffmpeg does when asked a question on a terminal.
        while (std::fgetc(stdin) != EOF) {
        }
        writeOutput(output);
        return 0;
    }
    if (mode == "crash") {
        // As a real ffmpeg's output runs when it dies part way: a decoder's error, the report
        // of what it writes, the banner and progress after it.
        std::fputs("  Duration: 00:00:04.00, start: 0.000000, bitrate: 900 kb/s\n"
                   "[h264 @ 0x55d0c0a1b2c0] error while decoding MB 7 2, bytestream -5\n"
                   "Output #0, avi, to 'out.avi':\n"
                   "  Metadata:\n"
                   "    encoder         : Lavf59.27.100\n"
                   "Press [q] to stop, [?] for help\n"
                   "frame=   30 fps=0.0 q=-0.0 size=       1kB time=00:00:01.20 bitrate=   "
                   "6.8kbits/s speed=2.4x\r",
                   stderr);
        writeOutput(output);
        std::fflush(stderr);
        std::abort();
    }
    if (mode == "hang" || mode == "ignore-term" || mode == "progress") {
        if (mode == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        }
        if (mode == "progress") {
            // 3.7 s into a 10 s input, then no further.
            std::fputs("  Duration: 00:00:10.00, start: 0.000000, bitrate: 900 kb/s\n", stderr);
            std::fputs("frame=   93 fps= 31 q=-0.0 size=       0kB time=00:00:03.70 "
                       "bitrate=   0.1kbits/s speed=1.23x\r",
                       stderr);
        }
        writeOutput(output);
        std::fputs("working\n", stderr);
        std::fflush(stderr);
        sleepForever();
    }
    std::fprintf(stderr, "unknown FAKE_FFMPEG_MODE %s\n", mode.c_str());
    return 2;
}
