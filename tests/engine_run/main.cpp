// Runs the HQ job of one input through a JobRunner with the real ffmpeg, as the window does,
// and stays until the run ends; for tests that kill a Reelprep process in the middle of a run.
// Usage: engine_run INPUT. No ffprobe checks, so an input that never ends (a FIFO) holds the
// job at ffmpeg.
#include "JobTable.h"
#include "engine/JobRunner.h"

#include <QCoreApplication>

using namespace Reelprep;

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        return 2;
    }
    JobOptions hqOnly;
    hqOnly.generateCopy = false;
    hqOnly.generateHQ = true;
    RunSettings settings;
    settings.ffprobeProgram.clear();
    JobRunner runner;
    QObject::connect(&runner, &JobRunner::runFinished, &application, &QCoreApplication::quit);
    runner.ExecuteJobsList(CreateArgsList({arguments.at(1)}, hqOnly), settings);
    return QCoreApplication::exec();
}
