// How the window copes with a flood of ffmpeg output: the log pane alone, then a whole run
// through the window with the fake ffmpeg writing lines as fast as it can. Prints figures for
// bench/README.md; asserts nothing.
#include "FakeFfmpegOnPath.h"
#include "Form1.h"
#include "LogView.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int LogLines = 300000;
constexpr int LinesPerBatch = 1000;
constexpr int RunLines = 200000;

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// Records the longest time the event loop went without running a 5 ms timer.
class StallMeter {
public:
    StallMeter() {
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start(5);
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

void floodLogView() {
    Reelprep::LogView log;
    log.resize(680, 88);
    log.show();
    const QString line = QStringLiteral("frame= 1234 fps=250 q=2.0 size=  4096kB time=00:00:49.36 "
                                        "bitrate= 679.8kbits/s speed=9.87x\n");
    QString batch;
    for (int i = 0; i < LinesPerBatch; ++i) {
        batch += line;
    }
    const long before = residentKiB();
    QElapsedTimer total;
    total.start();
    qint64 worst = 0;
    for (int appended = 0; appended < LogLines; appended += LinesPerBatch) {
        QElapsedTimer one;
        one.start();
        log.appendText(batch);
        QCoreApplication::processEvents(); // paint, as the window would between batches
        worst = std::max(worst, one.elapsed());
    }
    std::printf("log pane: %d lines in batches of %d: %lld ms in all, worst batch %lld ms, "
                "%d lines kept, resident memory +%ld MiB\n",
                LogLines, LinesPerBatch, static_cast<long long>(total.elapsed()),
                static_cast<long long>(worst), log.blockCount(), (residentKiB() - before) / 1024);
}

void floodThroughWindow() {
    QTemporaryDir folder;
    QFile(folder.filePath(QStringLiteral("a.mp4"))).open(QIODevice::WriteOnly);
    qputenv("FAKE_FFMPEG_LINES", QByteArray::number(RunLines));
    const FakeFfmpegOnPath floodingFfmpeg("flood");
    ScriptedDialogs dialogs;
    Reelprep::Form1 window(dialogs);
    window.show();
    dialogs.folders << folder.path();
    window.findChild<QPushButton*>(QStringLiteral("button_browse"))->click();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("MP4ListBox"));
    list->setCurrentRow(0);
    list->item(0)->setCheckState(Qt::Checked);

    const long before = residentKiB();
    QElapsedTimer total;
    total.start();
    const StallMeter stalls;
    window.findChild<QPushButton*>(QStringLiteral("button_run"))->click();
    if (!QTest::qWaitFor([&] { return !dialogs.messages.isEmpty(); }, 300000)) {
        std::printf("whole run: did not finish within 5 minutes\n");
        return;
    }
    const auto* log = window.findChild<QPlainTextEdit*>(QStringLiteral("errorTextBox"));
    std::printf("whole run: fake ffmpeg writing %d lines: %lld ms, longest event-loop stall "
                "%lld ms, %d log lines kept, resident memory +%ld MiB, end message \"%s\"\n",
                RunLines, static_cast<long long>(total.elapsed()),
                static_cast<long long>(stalls.longestMs()), log->blockCount(),
                (residentKiB() - before) / 1024, qPrintable(dialogs.messages.value(0).text));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    floodLogView();
    floodThroughWindow();
    return 0;
}
