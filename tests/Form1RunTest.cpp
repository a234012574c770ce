// Whole runs through the window: files added through the scripted folder dialog, ticked with
// clicks, converted by the real ffmpeg; the label, the bar, the log, the end message and the
// outputs. Stop and closing during a run use the fake ffmpeg, which can hang on demand.
#include "FakeFfmpegOnPath.h"
#include "RunProgress.h"
#include "TerminationSignals.h"
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <optional>
#include <unistd.h>

using namespace Reelprep;

class Form1RunTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runsCheckedFilesThroughFfmpeg_data();
    void runsCheckedFilesThroughFfmpeg();
    void secondRunKeepsBarPosition_data();
    void secondRunKeepsBarPosition();
    void clearAfterRunStartsAfresh();
    void stopEndsRunAndLeavesNoPartialFile();
    void closeDuringRunAsksFirst_data();
    void closeDuringRunAsksFirst();
    void showsWhyWhenFfmpegIsMissing();
    void laterFileWithSameOutputFails();
    void terminationSignalStopsRunAndCloses();
    void selectedUncheckedRowRunsNoJob();
    void audioIndicatorsLeaveCommandAlone_data();
    void audioIndicatorsLeaveCommandAlone();
    void pickedLutGivesProxiesTheirLook();
    void unreadableLutStopsRunBeforeAnything_data();
    void unreadableLutStopsRunBeforeAnything();

private:
    void addFolderWith(const QStringList& names, bool realClips = true);
    void tick(const QStringList& names);
    QString log() { return m_ui->log(); }
    QString label() { return m_ui->control<QLabel>("label_done_jobs")->text(); }
    QStringList filesUnderRoot();

    std::optional<WindowFixture> m_ui;
};

namespace {

const QString Separator = QString(47, QLatin1Char('-'));
constexpr int RunTimeoutMs = 120000;
constexpr int Steps = RunProgress::StepsPerJob; // the bar's steps per job

} // namespace

void Form1RunTest::init() {
    m_ui.emplace();
    QVERIFY(m_ui->show());
}

void Form1RunTest::cleanup() {
    m_ui.reset();
    QCOMPARE(runningFakeFfmpegs(), 0);
}

void Form1RunTest::addFolderWith(const QStringList& names, bool realClips) {
    for (const QString& name : names) {
        const QString path = m_ui->root.filePath(name);
        QVERIFY(realClips ? TestMedia::copyClip(path) : QFile(path).open(QIODevice::WriteOnly));
    }
    m_ui->addFolder(m_ui->root.path());
}

void Form1RunTest::tick(const QStringList& names) {
    for (const QString& name : names) {
        m_ui->control<QAbstractButton>(name)->click();
    }
}

QStringList Form1RunTest::filesUnderRoot() {
    QStringList files;
    QDirIterator it(m_ui->root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(m_ui->root.path()).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

void Form1RunTest::runsCheckedFilesThroughFfmpeg_data() {
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<int>("codecHQ");
    QTest::addColumn<QString>("typedCodec"); // typed over the selected codec's name
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QString>("logFragment"); // ROOT: the folder of the files

    QTest::newRow("no recompression, with audio")
        << QStringList() << 0 << QString() << QStringList{"a.avi", "c.avi"}
        << " -vcodec copy -r 25 -acodec pcm_s16le \"ROOT/a.avi";
    QTest::newRow("all three kinds, FFVHuff in its folder, no audio")
        << QStringList{"check_gen_HQ", "check_gen_LQ", "check_no_audio", "check_adddir_hq"} << 1
        << QString() << QStringList{"AVI_HQ/a_hq.avi", "AVI_HQ/c_hq.avi", "a.avi",
                                    "a_lq.mpg",        "c.avi",           "c_lq.mpg"}
        << " -strict -2 -vcodec ffvhuff -pred 2 -an \"ROOT/AVI_HQ/c_hq.avi";
    QTest::newRow("all three kinds decoded once")
        << QStringList{"check_gen_HQ", "check_gen_LQ", "check_decode_once"} << 0 << QString()
        << QStringList{"a.avi", "a_hq.avi", "a_lq.mpg", "c.avi", "c_hq.avi", "c_lq.mpg"}
        << "Note: one ffmpeg reads \"ROOT/c.mp4\" once for its 3 outputs:\nffmpeg -i "
           "\"ROOT/c.mp4\" -vcodec copy -r 25 -acodec pcm_s16le \"ROOT/c.avi\" -vcodec huffyuv";
    QTest::newRow("FFV1 with every frame verified")
        << QStringList{"check_gen_copy", "check_gen_HQ", "check_verify_frames"} << 4 << QString()
        << QStringList{"a_hq.mkv", "c_hq.mkv"} << "Note: every frame identical to the source";
    QTest::newRow("HQ with a codec name typed in: no video option")
        << QStringList{"check_gen_copy", "check_gen_HQ"} << 1 << "x264"
        << QStringList{"a_hq.avi", "c_hq.avi"} << "/a.mp4\" -acodec pcm_s16le \"ROOT/a_hq.avi";
}

void Form1RunTest::runsCheckedFilesThroughFfmpeg() {
    QFETCH(QStringList, ticks);
    QFETCH(int, codecHQ);
    QFETCH(QString, typedCodec);
    QFETCH(QStringList, outputs);
    QFETCH(QString, logFragment);
    const QStringList inputs = {"a.mp4", "b.mp4", "c.mp4"};
    addFolderWith(inputs);
    m_ui->clickRow(0);
    m_ui->clickRow(2);
    tick(ticks);
    auto* codecList = m_ui->control<QComboBox>("combo_codec_HQ");
    codecList->setCurrentIndex(codecHQ);
    if (!typedCodec.isEmpty()) {
        codecList->setEditText(typedCodec);
    }
    const int jobs = int(outputs.size());
    auto* bar = m_ui->control<QProgressBar>("progressBar1");
    // The label as the bar moves. The bar's text and the title say
    // the bar's own percent of the whole run, which is whole only at the end.
    QStringList labelsSeen = {QStringLiteral("Done Jobs 0 of %1").arg(jobs)};
    QList<int> positions;
    QStringList disagreements;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        positions << value;
        if (labelsSeen.last() != label()) {
            labelsSeen << label();
        }
        const QString percent = QStringLiteral("%1%").arg(value * 100 / bar->maximum());
        if (!bar->text().startsWith(percent + " ") && bar->text() != percent) {
            disagreements << bar->text() + " at " + percent;
        }
        if (m_ui->window().windowTitle() != "Reelprep v0.2 - " + percent) {
            disagreements << m_ui->window().windowTitle() + " at " + percent;
        }
        if (value == bar->maximum() && label() != QStringLiteral("Done Jobs %1 of %1").arg(jobs)) {
            disagreements << "full at " + label();
        }
    });

    auto* run = m_ui->control<QPushButton>("button_run");
    run->click();
    QCOMPARE(run->text(), QStringLiteral("Stop"));
    QVERIFY(!m_ui->control("button_clear")->isEnabled());
    QVERIFY(m_ui->control("button_browse")->isEnabled());
    QCOMPARE(label(), QStringLiteral("Done Jobs 0 of %1").arg(jobs));
    QVERIFY(bar->isVisible() && m_ui->control("label_done_jobs")->isVisible());
    QCOMPARE(bar->maximum(), jobs * Steps);
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 1, RunTimeoutMs);

    QCOMPARE(m_ui->dialogs.messages.first().text, QStringLiteral("Conversions are done!"));
    QCOMPARE(m_ui->dialogs.messages.first().icon, QMessageBox::Information);
    QStringList expectedLabels;
    for (int done = 0; done <= jobs; ++done) {
        expectedLabels << QStringLiteral("Done Jobs %1 of %2").arg(done).arg(jobs);
    }
    // A light job's end may move the bar by less than a step, so the bar need not see every
    // count; those it sees come in turn.
    QCOMPARE(labelsSeen.first(), expectedLabels.first());
    QCOMPARE(labelsSeen.last(), expectedLabels.last());
    qsizetype next = 0;
    for (const QString& seen : labelsSeen) {
        next = expectedLabels.indexOf(seen, next);
        QVERIFY2(next >= 0, qPrintable(labelsSeen.join(", ")));
    }
    QVERIFY(std::is_sorted(positions.cbegin(), positions.cend()));
    QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join(", ")));
    QCOMPARE(bar->value(), jobs * Steps);
    // Over: the title and the bar as they are when idle.
    QCOMPARE(m_ui->window().windowTitle(), QStringLiteral("Reelprep v0.2"));
    QVERIFY(!bar->isTextVisible());
    QCOMPARE(log().count(Separator), jobs);
    QVERIFY2(log().contains(logFragment.replace("ROOT", m_ui->root.path())), qPrintable(log()));
    QStringList expectedFiles = inputs + outputs;
    expectedFiles.sort();
    QCOMPARE(filesUnderRoot(), expectedFiles);

    // The run lasts until its end message is dismissed.
    QCOMPARE(run->text(), QStringLiteral("Stop"));
    m_ui->dialogs.dismissMessage();
    QCOMPARE(run->text(), QStringLiteral("Run"));
    QVERIFY(run->isEnabled() && m_ui->control("button_clear")->isEnabled());
}

void Form1RunTest::secondRunKeepsBarPosition_data() {
    QTest::addColumn<QStringList>("firstTicks");
    QTest::addColumn<QStringList>("secondTicks"); // toggled between the runs
    QTest::addColumn<int>("secondJobs");
    QTest::addColumn<int>("startPosition");

    QTest::newRow("3 jobs, then 2: lowered to the new maximum")
        << QStringList{"check_gen_HQ", "check_gen_LQ"} << QStringList{"check_gen_HQ"} << 2
        << 2 * Steps;
    QTest::newRow("1 job, then 3: kept where it was")
        << QStringList() << QStringList{"check_gen_HQ", "check_gen_LQ"} << 3 << 1 * Steps;
}

void Form1RunTest::secondRunKeepsBarPosition() {
    QFETCH(QStringList, firstTicks);
    QFETCH(QStringList, secondTicks);
    QFETCH(int, secondJobs);
    QFETCH(int, startPosition);
    addFolderWith({"a.mp4", "b.mp4"});
    m_ui->clickRow(0);
    tick(firstTicks);
    m_ui->runToEndMessage();
    m_ui->dialogs.dismissMessage();

    m_ui->clickRow(0); // a off
    m_ui->clickRow(1); // b on, selected
    tick(secondTicks);
    auto* bar = m_ui->control<QProgressBar>("progressBar1");
    QList<int> positions;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) { positions << value; });
    m_ui->control<QPushButton>("button_run")->click();

    QCOMPARE(label(), QStringLiteral("Done Jobs 0 of %1").arg(secondJobs));
    QCOMPARE(bar->maximum(), secondJobs * Steps);
    QCOMPARE(bar->value(), startPosition);
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 2, RunTimeoutMs);
    QCOMPARE(label(), QStringLiteral("Done Jobs %1 of %1").arg(secondJobs));
    QCOMPARE(bar->value(), secondJobs * Steps);
    QVERIFY(std::all_of(positions.cbegin(), positions.cend(),
                        [&](int position) { return position <= secondJobs * Steps; }));
    QCOMPARE(m_ui->dialogs.messages.last().text, QStringLiteral("Conversions are done!"));
}

void Form1RunTest::clearAfterRunStartsAfresh() {
    addFolderWith({"a.mp4"});
    m_ui->clickRow(0);
    m_ui->runToEndMessage();
    m_ui->dialogs.dismissMessage();
    const QString firstLog = log();
    QVERIFY(firstLog.contains("a.avi"));

    m_ui->control<QPushButton>("button_clear")->click();

    QCOMPARE(m_ui->control<QListWidget>("MP4ListBox")->count(), 0);
    QCOMPARE(log(), QString());
    QVERIFY(m_ui->control("label_done_jobs")->isHidden());
    auto* bar = m_ui->control<QProgressBar>("progressBar1");
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->value(), 0);

    addFolderWith({});
    m_ui->clickRow(0);
    tick({"check_gen_copy", "check_gen_LQ"}); // a.avi exists: make something new
    m_ui->control<QPushButton>("button_run")->click();
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), Steps);
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 2, RunTimeoutMs);
    QCOMPARE(m_ui->dialogs.messages.last().text, QStringLiteral("Conversions are done!"));
    QCOMPARE(bar->value(), Steps);
    QVERIFY(log().contains("a_lq.mpg"));
    QVERIFY(!log().contains("a.avi"));
}

void Form1RunTest::stopEndsRunAndLeavesNoPartialFile() {
    const FakeFfmpegOnPath hangingFfmpeg("hang");
    addFolderWith({"a.mp4", "b.mp4"}, false);
    m_ui->control<QAbstractButton>("select_all")->click();
    auto* run = m_ui->control<QPushButton>("button_run");
    run->click();
    QTRY_VERIFY(log().contains("working"));
    QCOMPARE(runningFakeFfmpegs(), 1);
    QVERIFY(m_ui->control("check_gen_HQ")->isEnabled()); // options stay usable for the next run

    QCOMPARE(run->text(), QStringLiteral("Stop"));
    run->click();

    QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 1, 10000);
    QVERIFY(m_ui->dialogs.messages.first().text.contains("stopped"));
    QCOMPARE(m_ui->dialogs.messages.first().icon, QMessageBox::Warning);
    QCOMPARE(runningFakeFfmpegs(), 0);
    QCOMPARE(filesUnderRoot(), (QStringList{"a.mp4", "b.mp4"}));
    QCOMPARE(label(), QStringLiteral("Done Jobs 0 of 2"));
    QVERIFY(!m_ui->control("button_clear")->isEnabled());
    m_ui->dialogs.dismissMessage();
    QCOMPARE(run->text(), QStringLiteral("Run"));
    QVERIFY(run->isEnabled());
}

void Form1RunTest::closeDuringRunAsksFirst_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("no: the window and the run go on") << false;
    QTest::newRow("yes: the run stops, then the window closes") << true;
}

void Form1RunTest::closeDuringRunAsksFirst() {
    QFETCH(bool, answer);
    const FakeFfmpegOnPath hangingFfmpeg("hang");
    addFolderWith({"a.mp4"}, false);
    m_ui->clickRow(0);
    m_ui->control<QPushButton>("button_run")->click();
    QTRY_VERIFY(log().contains("working"));
    m_ui->dialogs.answers << answer;

    QVERIFY(!m_ui->window().close());

    QCOMPARE(m_ui->dialogs.questions.size(), 1);
    if (!answer) {
        QTest::qWait(200);
        QVERIFY(m_ui->window().isVisible());
        QCOMPARE(runningFakeFfmpegs(), 1);
        m_ui->control<QPushButton>("button_run")->click(); // Stop, so cleanup finds no ffmpeg
        QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 1, 10000);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui->window().isVisible(), 10000);
    QCOMPARE(runningFakeFfmpegs(), 0);
    QCOMPARE(filesUnderRoot(), QStringList{"a.mp4"});
    QVERIFY(m_ui->dialogs.messages.isEmpty());
}

void Form1RunTest::showsWhyWhenFfmpegIsMissing() {
    const FakeFfmpegOnPath noFfmpeg("");
    addFolderWith({"a.mp4"}, false);
    m_ui->clickRow(0);

    m_ui->runToEndMessage();

    QCOMPARE(m_ui->dialogs.messages.first().icon, QMessageBox::Warning);
    QVERIFY(m_ui->dialogs.messages.first().text.contains("ffmpeg could not be started"));
    QVERIFY(log().contains("ffmpeg could not be started"));
}

// "a.mp4" and "a.Mp4" both give "a.avi": the second file is not converted over the first one's
// output, even with overwriting on, and its row and the end message say so.
void Form1RunTest::laterFileWithSameOutputFails() {
    TestMedia::ClipSpec twoSeconds;
    twoSeconds.seconds = 2.0;
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("a.mp4")));
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("a.Mp4"), twoSeconds));
    m_ui->addFolder(m_ui->root.path());
    tick({"select_all", "check_overwrite"});

    m_ui->runToEndMessage();

    auto* list = m_ui->control<QListWidget>("MP4ListBox");
    const int first = list->item(0)->text().endsWith("a.mp4") ? 0 : 1; // as the listing sorted
    const QString firstInput = list->item(first)->text();
    const QString secondInput = list->item(1 - first)->text();
    const QString refusal = QString(R"("%1" and "%2" both give "%3")")
                                .arg(firstInput, secondInput, m_ui->root.filePath("a.avi"));
    QVERIFY2(list->item(1 - first)->toolTip().startsWith("Failed: " + refusal),
             qPrintable(list->item(1 - first)->toolTip()));
    QCOMPARE(list->item(first)->toolTip(), QStringLiteral("Done"));
    QVERIFY(log().contains("FAILED: " + refusal));
    QVERIFY2(m_ui->dialogs.messages.first().text.contains("1 failed"),
             qPrintable(m_ui->dialogs.messages.first().text));
    const double seconds = TestMedia::videoStream(m_ui->root.filePath("a.avi"))
                               .value("duration")
                               .toString()
                               .toDouble();
    const double expected = first == 0 ? 1.0 : 2.0; // the first row's file, not the second's
    QVERIFY2(qAbs(seconds - expected) < 0.3, qPrintable(QString::number(seconds)));
}

// Wired as WinMain wires it: the signal stops the run as Stop does, then the window closes,
// with no question and no end message.
void Form1RunTest::terminationSignalStopsRunAndCloses() {
    const FakeFfmpegOnPath hangingFfmpeg("hang");
    TerminationSignals termination;
    connect(&termination, &TerminationSignals::received, &m_ui->window(),
            &Form1::closeWithoutAsking);
    QSignalSpy closed(&m_ui->window(), &Form1::closed);
    addFolderWith({"a.mp4", "b.mp4"}, false);
    m_ui->control<QAbstractButton>("select_all")->click();
    m_ui->control<QPushButton>("button_run")->click();
    QTRY_VERIFY(log().contains("working"));

    QCOMPARE(::kill(::getpid(), SIGTERM), 0);

    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
    QVERIFY(!m_ui->window().isVisible());
    QCOMPARE(runningFakeFfmpegs(), 0);
    QCOMPARE(filesUnderRoot(), (QStringList{"a.mp4", "b.mp4"}));
    QVERIFY(m_ui->dialogs.questions.isEmpty());
    QVERIFY(m_ui->dialogs.messages.isEmpty());
}

// Run needs a selected row, but converts the ticked ones: with none ticked it has nothing to do.
void Form1RunTest::selectedUncheckedRowRunsNoJob() {
    addFolderWith({"a.mp4"});
    m_ui->clickRow(0);
    m_ui->clickRow(0); // selected, ticked, then unticked

    m_ui->runToEndMessage();

    QCOMPARE(m_ui->dialogs.messages.first().text, QStringLiteral("Conversions are done!"));
    QCOMPARE(label(), QStringLiteral("Done Jobs 0 of 0"));
    QCOMPARE(filesUnderRoot(), QStringList{"a.mp4"});
}

void Form1RunTest::audioIndicatorsLeaveCommandAlone_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::newRow("Uncompressed unticked") << QStringList{"check_uncomp_audio"};
    QTest::newRow("MP2 unticked") << QStringList{"check_mp3_audio"};
    QTest::newRow("both unticked") << QStringList{"check_uncomp_audio", "check_mp3_audio"};
}

// "Uncompressed" and "MP2 audio for LQ version" only show what the outputs carry.
void Form1RunTest::audioIndicatorsLeaveCommandAlone() {
    QFETCH(QStringList, clicks);
    const FakeFfmpegOnPath fake("lines");
    addFolderWith({"a.mp4"}, false);
    m_ui->clickRow(0);
    tick({"check_gen_LQ"}); // ticks and enables MP2
    tick(clicks);

    m_ui->runToEndMessage();

    const QString folder = m_ui->root.path();
    QVERIFY(log().contains(" -vcodec copy -acodec pcm_s16le \"" + folder + "/a.avi\""));
    QVERIFY(log().contains(" -acodec mp2 -ar 44100 -b:a 128k \"" + folder + "/a_lq.mpg\""));
}

void Form1RunTest::pickedLutGivesProxiesTheirLook() {
    addFolderWith({"a.mp4"});
    m_ui->clickRow(0);
    tick({"check_gen_HQ", "check_gen_LQ"});
    const QString lut = m_ui->root.filePath("looks/s-log3 to 709.cube");
    QVERIFY(QDir(m_ui->root.path()).mkpath("looks"));
    QVERIFY(TestMedia::writeFile(lut, TestMedia::blueLut()));
    m_ui->dialogs.files << lut;
    m_ui->control<QPushButton>("button_lq_lut")->click();
    QCOMPARE(m_ui->dialogs.fileFilters, QStringList{"3D LUTs (*.cube)"});
    QCOMPARE(m_ui->control<QLineEdit>("textBox_lq_lut")->text(), lut);

    m_ui->runToEndMessage();

    QCOMPARE(m_ui->dialogs.messages.first().text, QStringLiteral("Conversions are done!"));
    // The proxy's command alone reads it.
    QVERIFY2(log().contains("-vf \"lut3d=file=" + m_ui->root.path() + "/looks/s-log3\\\\\\ to"),
             qPrintable(log()));
    const QStringList withLut = log().split('\n').filter("lut3d=file=");
    QCOMPARE(withLut.size(), 1);
    QVERIFY2(withLut.first().endsWith("/a_lq.mpg\""), qPrintable(withLut.first()));
}

void Form1RunTest::unreadableLutStopsRunBeforeAnything_data() {
    QTest::addColumn<QByteArray>("text"); // not written when empty
    QTest::addColumn<QString>("problem");

    QTest::newRow("missing") << QByteArray() << "does not exist";
    QTest::newRow("not a 3D LUT") << QByteArray("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n")
                                  << "is a 1D LUT (LUT_1D_SIZE); a 3D one is needed";
}

void Form1RunTest::unreadableLutStopsRunBeforeAnything() {
    QFETCH(QByteArray, text);
    QFETCH(QString, problem);
    addFolderWith({"a.mp4"});
    m_ui->clickRow(0);
    tick({"check_gen_HQ", "check_gen_LQ", "check_adddir_lq"});
    const QString lut = m_ui->root.filePath("look.cube");
    if (!text.isEmpty()) {
        QVERIFY(TestMedia::writeFile(lut, text));
    }
    const QStringList before = filesUnderRoot();
    m_ui->control<QLineEdit>("textBox_lq_lut")->setText(lut);

    m_ui->control<QPushButton>("button_run")->click();

    QCOMPARE(m_ui->dialogs.messages.size(), 1);
    QCOMPARE(m_ui->dialogs.messages.first().text,
             QStringLiteral("The LQ look's LUT \"%1\" %2.").arg(lut, problem));
    QCOMPARE(m_ui->control<QTabWidget>("tabControl1")->currentWidget()->objectName(),
             QStringLiteral("tabPage2"));
    QCOMPARE(m_ui->control<QPushButton>("button_run")->text(), QStringLiteral("Run"));
    // Not even the LQ sub-folder was made.
    QCOMPARE(filesUnderRoot(), before);
    QVERIFY(!QFileInfo::exists(m_ui->root.filePath("MPG_LQ")));
    QCOMPARE(log(), QString());
    // Without LQ files, the LUT is not read.
    m_ui->dialogs.dismissMessage();
    tick({"check_gen_LQ"});
    m_ui->runToEndMessage();
    QCOMPARE(m_ui->dialogs.messages.last().text, QStringLiteral("Conversions are done!"));
}

QTEST_MAIN(Form1RunTest)
#include "Form1RunTest.moc"
