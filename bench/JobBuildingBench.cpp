// Job building: CreateArgsList for 10,000 checked files with all three output kinds, once with
// the outputs beside the inputs and once in the HQ/LQ sub-directories (which it creates).
#include "Figures.h"
#include "JobTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int FileCount = 10000;
constexpr double GoalSeconds = 0.2;

QStringList checkedPaths(const QString& folder) {
    QStringList paths;
    paths.reserve(FileCount);
    for (int i = 0; i < FileCount; ++i) {
        paths << QStringLiteral("%1/clip_%2.mp4").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
    }
    return paths;
}

// Median seconds of `runs` calls; every call must build three jobs per file.
double medianSeconds(const QStringList& paths, const Reelprep::JobOptions& options, int runs) {
    QList<double> seconds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const QList<Reelprep::Job> jobs = Reelprep::CreateArgsList(paths, options);
        seconds << double(clock.nsecsElapsed()) / 1e9;
        if (jobs.size() != 3 * paths.size()) {
            qFatal("CreateArgsList built %lld jobs", static_cast<long long>(jobs.size()));
        }
    }
    return Figures::median(seconds);
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 11);
    const QTemporaryDir folder;
    const QStringList paths = checkedPaths(folder.path());

    Reelprep::JobOptions options{.generateCopy = true, .generateHQ = true, .generateLQ = true};
    QTextStream(stdout) << "job building: " << FileCount << " files x 3 kinds, median of " << runs
                        << " runs" << Qt::endl;
    const bool besideMet =
        Figures::reportAtMost(QStringLiteral("job building, outputs beside the inputs"),
                              medianSeconds(paths, options, runs), GoalSeconds, "s");
    options.subDirectoryHQ = true;
    options.subDirectoryLQ = true;
    const bool subDirectoriesMet =
        Figures::reportAtMost(QStringLiteral("job building, HQ/LQ sub-directories"),
                              medianSeconds(paths, options, runs), GoalSeconds, "s");
    return besideMet && subDirectoriesMet ? 0 : 1;
}
