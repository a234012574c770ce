/*
 * Sends three real signals to its own process and checks that TerminationSignals reports each one
 * through its Qt signal, in the order sent.
 */
#include "TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace Reelprep;

class TerminationSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void reportsEachSignalInTheEventLoop();
};

void TerminationSignalsTest::reportsEachSignalInTheEventLoop() {
    // Must exist before the first kill(): by default these signals would end the test process.
    TerminationSignals termination;
    QSignalSpy received(&termination, &TerminationSignals::received);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        QCOMPARE(::kill(::getpid(), signalNumber), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 10000);
    QCOMPARE(received.at(0).at(0).toInt(), SIGTERM);
    QCOMPARE(received.at(1).at(0).toInt(), SIGINT);
    QCOMPARE(received.at(2).at(0).toInt(), SIGHUP);
}

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
