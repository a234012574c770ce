#pragma once

class QProcess;

namespace Reelprep {

// Makes the process that `process` starts end (SIGKILL) when this process ends, however it
// ends: killed, crashed or logged out. Call before start(). Linux's parent-death signal fires
// when the *thread* that started the child exits, so start children only from a thread that
// lives as long as they should (the runner's own thread lives as long as the runner).
void endWithThisProcess(QProcess& process);

} // namespace Reelprep
