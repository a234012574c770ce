// Loaded into the real reelprep with LD_PRELOAD by bench_startup, never linked into it. When
// the QApplication is created it notes the time and watches every event; at the first paint of
// a top-level window it waits for that paint pass to finish, prints both times (CLOCK_MONOTONIC,
// the clock the benchmark reads before starting the process) on standard output and quits the
// application, so that WinMain returns as after a close.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe() : m_constructedNs(monotonicNs()) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_paintingNs == 0 && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            m_paintingNs = monotonicNs();
            // Runs once the event loop is back, after the whole window has painted.
            QTimer::singleShot(0, this, [this] {
                std::printf("constructed %lld painting %lld painted %lld\n", m_constructedNs,
                            m_paintingNs, monotonicNs());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    long long m_constructedNs;
    long long m_paintingNs = 0;
};

void installProbe() {
    auto* probe = new FirstPaintProbe;
    probe->setParent(QCoreApplication::instance()); // deleted with the application
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
