// What the window shows while and after a run: the bar's position and text and the title for
// the whole run while a job is under way (the fake ffmpeg, which can stand still part way
// through a job), a row's menu stopping its clip only, each row's icon and tooltip after real
// conversions of good, damaged, cut-off and already converted files, and the overwrite option.
#include "FakeFfmpegOnPath.h"
#include "RunProgress.h"
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <optional>

using namespace Reelprep;

class Form1StatusTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void barAndTitleFollowTheJobUnderWay();
    void barCountsEveryConversionAtOnce();
    void rowMenuStopsItsClipOnly();
    void rowsShowHowEachFileFared();
    void rowTellsWhatAnOutputCannotCarry();
    void statusFollowsTheRowNotThePath();
    void overwriteOptionDecidesForExistingOutput_data();
    void overwriteOptionDecidesForExistingOutput();

private:
    QListWidget* list() { return m_ui->control<QListWidget>("MP4ListBox"); }
    QString tip(int row) { return list()->item(row)->toolTip(); }
    QImage icon(int row) { return list()->item(row)->icon().pixmap(16).toImage(); }
    void click(const QString& name) { m_ui->control<QAbstractButton>(name)->click(); }

    std::optional<WindowFixture> m_ui;
};

namespace {

constexpr int Steps = RunProgress::StepsPerJob;

} // namespace

void Form1StatusTest::init() {
    m_ui.emplace();
    QVERIFY(m_ui->show());
}

void Form1StatusTest::cleanup() {
    m_ui.reset();
    QCOMPARE(runningFakeFfmpegs(), 0);
}

// Two clips of one size, the first job at 37%: the run is 18% done, and the bar, its text and
// the title all say so; the row says the job's own 37%.
void Form1StatusTest::barAndTitleFollowTheJobUnderWay() {
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("a.mp4")));
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("b.mp4")));
    const FakeFfmpegOnPath stuckAt37Percent("progress"); // once the clips are made
    m_ui->addFolder(m_ui->root.path());
    click("select_all");
    auto* bar = m_ui->control<QProgressBar>("progressBar1");

    click("button_run");
    QTRY_COMPARE_WITH_TIMEOUT(tip(0), QStringLiteral("Running: 37%"), 10000);

    QCOMPARE(bar->maximum(), 2 * Steps);
    QCOMPARE(bar->value(), 37 * Steps / 100);
    const QRegularExpression barText(R"(^18% - about \d+:\d\d left$)");
    QTRY_VERIFY2(barText.match(bar->text()).hasMatch(), qPrintable(bar->text()));
    QCOMPARE(m_ui->window().windowTitle(), QStringLiteral("Reelprep v0.2 - 18%"));
    QCOMPARE(tip(0), QStringLiteral("Running: 37%"));
    QCOMPARE(tip(1), QStringLiteral("Queued"));
    QVERIFY(icon(0) != icon(1));
    // The job stands still, the clock does not: the time left is worked out afresh.
    const QString first = bar->text();
    QTRY_VERIFY_WITH_TIMEOUT(bar->text() != first, 5000);
    QVERIFY2(barText.match(bar->text()).hasMatch(), qPrintable(bar->text()));

    click("button_run"); // Stop
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 1, 10000);

    QCOMPARE(bar->value(), 0); // the stopped job's part goes: it is not done
    QVERIFY(!bar->isTextVisible());
    QCOMPARE(m_ui->window().windowTitle(), QStringLiteral("Reelprep v0.2"));
    QVERIFY2(tip(0).startsWith("Stopped: the conversion was stopped"), qPrintable(tip(0)));
    QCOMPARE(tip(1), QStringLiteral("Stopped: the run ended before this job was done"));
    QCOMPARE(icon(0), icon(1));
    // One icon, shared, rather than a copy of its pixmaps per row (about 70 KB each, across a
    // list of thousands of files).
    QCOMPARE(list()->item(1)->icon().cacheKey(), list()->item(0)->icon().cacheKey());
}

void Form1StatusTest::barCountsEveryConversionAtOnce() {
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        QVERIFY(TestMedia::copyClip(m_ui->root.filePath(name)));
    }
    const FakeFfmpegOnPath stuckAt37Percent("progress");
    m_ui->addFolder(m_ui->root.path());
    click("select_all");
    m_ui->control<QSpinBox>("spin_conversions")->setValue(2);
    auto* bar = m_ui->control<QProgressBar>("progressBar1");

    click("button_run");
    QTRY_COMPARE_WITH_TIMEOUT(tip(0), QStringLiteral("Running: 37%"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tip(1), QStringLiteral("Running: 37%"), 10000);

    QCOMPARE(tip(2), QStringLiteral("Queued"));
    QCOMPARE(bar->value(), 2 * 37 * Steps / 100);
    // Two of three jobs at 37%: 24% of the run.
    QVERIFY2(bar->text().startsWith("24%"), qPrintable(bar->text()));
    QCOMPARE(m_ui->window().windowTitle(), QStringLiteral("Reelprep v0.2 - 24%"));
    QCOMPARE(m_ui->control<QLabel>("label_done_jobs")->text(), QStringLiteral("Done Jobs 0 of 3"));
    QTRY_COMPARE(runningFakeFfmpegs(), 2);

    click("button_run"); // Stop
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 1, 10000);

    QCOMPARE(bar->value(), 0);
    for (int row = 0; row < 2; ++row) {
        QVERIFY2(tip(row).startsWith("Stopped: the conversion was stopped"), qPrintable(tip(row)));
    }
    QCOMPARE(tip(2), QStringLiteral("Stopped: the run ended before this job was done"));
    QVERIFY(TestMedia::partialFiles(m_ui->root.path()).isEmpty());
}

// The first clip's conversion stands still (the fake ffmpeg), the second is the real ffmpeg's:
// the first row's menu stops its clip as Stop would, and the run goes on with the second.
void Form1StatusTest::rowMenuStopsItsClipOnly() {
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("a_stuck.mp4")));
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("b.mp4")));
    const FakeFfmpegOnPath stuckOnTheFirst("stuck-on");
    qputenv("FAKE_FFMPEG_STUCK_ON", "a_stuck.mp4");
    const auto unset = qScopeGuard([] { qunsetenv("FAKE_FFMPEG_STUCK_ON"); });
    m_ui->addFolder(m_ui->root.path());
    click("select_all");
    click("button_run");
    QTRY_COMPARE_WITH_TIMEOUT(tip(0), QStringLiteral("Running: 37%"), 10000);
    QMenu* menu = m_ui->rightClickRow(0);
    QVERIFY(menu != nullptr);
    QVERIFY(!menu->findChild<QAction*>("action_remove_row")->isEnabled()); // a run goes on
    auto* stop = menu->findChild<QAction*>("action_stop_clip");
    QVERIFY(stop->isEnabled());

    stop->trigger();

    QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 1, 30000);
    QVERIFY2(tip(0).startsWith("Stopped: the conversion was stopped"), qPrintable(tip(0)));
    QCOMPARE(tip(1), QStringLiteral("Done"));
    QVERIFY(!QFileInfo::exists(m_ui->root.filePath("a_stuck.avi")));
    QVERIFY(QFileInfo::exists(m_ui->root.filePath("b.avi")));
    QVERIFY(TestMedia::partialFiles(m_ui->root.path()).isEmpty());
    m_ui->dialogs.dismissMessage();
    menu = m_ui->rightClickRow(1);
    QVERIFY(!menu->findChild<QAction*>("action_stop_clip")->isEnabled()); // the run is over
    QVERIFY(menu->findChild<QAction*>("action_remove_row")->isEnabled());
    menu->close();
}

void Form1StatusTest::rowsShowHowEachFileFared() {
    const auto clip = [this](const char* name, const TestMedia::ClipSpec& clipSpec) {
        return TestMedia::copyClip(m_ui->root.filePath(name), clipSpec);
    };
    QVERIFY(clip("cut.mp4", {true, 25, 4.0, true}));
    QVERIFY(TestMedia::cutOffHalf(m_ui->root.filePath("cut.mp4")));
    QVERIFY(clip("damaged.mp4", {true, 25, 2.0}));
    QVERIFY(TestMedia::damageMiddle(m_ui->root.filePath("damaged.mp4")));
    QVERIFY(clip("exists.mp4", {}));
    QVERIFY(TestMedia::writeFile(m_ui->root.filePath("exists_hq.avi"), "converted before"));
    QVERIFY(clip("good.mp4", {}));
    m_ui->addFolder(m_ui->root.path());
    click("select_all");
    click("check_gen_HQ"); // and "No recompression": two jobs per file

    m_ui->runToEndMessage();

    struct Expected {
        QString firstLine;
        QString jobLines;
    };
    const QList<Expected> expected = {
        {"Failed: output check failed: ", "cut.avi: failed\ncut_hq.avi: failed"},
        {"Done with warnings: ffmpeg reported ", "\ndamaged_hq.avi: done with warnings"},
        {"Skipped (output exists): \"" + m_ui->root.filePath("exists_hq.avi") + "\" exists",
         "exists.avi: done\nexists_hq.avi: skipped (output exists)"},
        {"Done\n", "good.avi: done\ngood_hq.avi: done"},
    };
    for (int row = 0; row < expected.size(); ++row) {
        QVERIFY2(tip(row).startsWith(expected.at(row).firstLine), qPrintable(tip(row)));
        QVERIFY2(tip(row).endsWith(expected.at(row).jobLines), qPrintable(tip(row)));
        QVERIFY(!icon(row).isNull());
        for (int other = 0; other < row; ++other) {
            QVERIFY2(icon(row) != icon(other), qPrintable(tip(row)));
        }
    }
}

// A phone clip held upright: its copy is done, and the row says it shows on its side.
void Form1StatusTest::rowTellsWhatAnOutputCannotCarry() {
    TestMedia::ClipSpec phone;
    phone.rotation = 90;
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("phone.mp4"), phone));
    m_ui->addFolder(m_ui->root.path());
    click("select_all");

    m_ui->runToEndMessage();

    QVERIFY2(tip(0).startsWith("Done\nNote: The AVI copy does not keep this clip's rotation (90 "
                               "degrees, so editors show it on its side"),
             qPrintable(tip(0)));
}

void Form1StatusTest::statusFollowsTheRowNotThePath() {
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("a.mp4")));
    m_ui->addFolder(m_ui->root.path());
    m_ui->addFolder(m_ui->root.path()); // the same path in rows 0 and 1
    m_ui->clickRow(1);

    m_ui->runToEndMessage();
    m_ui->dialogs.dismissMessage();

    QCOMPARE(tip(0), QString());
    QVERIFY(list()->item(0)->icon().isNull());
    QCOMPARE(tip(1), QStringLiteral("Done"));

    // A new run shows afresh the rows it runs; the others keep what they showed.
    m_ui->clickRow(1);
    m_ui->clickRow(0);
    m_ui->runToEndMessage();

    QVERIFY2(tip(0).startsWith("Skipped (output exists)"), qPrintable(tip(0)));
    QCOMPARE(tip(1), QStringLiteral("Done"));
    QCOMPARE(list()->item(0)->text(), list()->item(1)->text()); // the text stays the path
}

void Form1StatusTest::overwriteOptionDecidesForExistingOutput_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("oldFileKept");

    QTest::newRow("off: skipped, the old file kept") << false << "Skipped (output exists)" << true;
    QTest::newRow("on: converted again, the old file replaced") << true << "Done" << false;
}

void Form1StatusTest::overwriteOptionDecidesForExistingOutput() {
    QFETCH(bool, overwrite);
    QFETCH(QString, status);
    QFETCH(bool, oldFileKept);
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("a.mp4")));
    const QString output = m_ui->root.filePath("a.avi");
    QVERIFY(TestMedia::writeFile(output, "converted before"));
    m_ui->addFolder(m_ui->root.path());
    m_ui->clickRow(0);
    if (overwrite) {
        click("check_overwrite");
    }

    m_ui->runToEndMessage();

    QVERIFY2(tip(0).startsWith(status), qPrintable(tip(0)));
    QCOMPARE(TestMedia::contents(output) == "converted before", oldFileKept);
    if (!oldFileKept) {
        QVERIFY(!TestMedia::videoStream(output).isEmpty());
    }
}

QTEST_MAIN(Form1StatusTest)
#include "Form1StatusTest.moc"
