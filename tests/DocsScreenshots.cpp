// Retakes the documents' pictures of the window: after a run, its Advanced page, its Run page,
// its Operations page prepared for an editor, the rows of clips that fared differently and those
// of a run under way, each saved as a PNG into the folder given as the first argument (docs/).
// Not a test: run it by hand after a change to the window, on the offscreen platform or a display.
#include "CheckListBox.h"
#include "FakeFfmpegOnPath.h"
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

namespace {

constexpr int RunTimeoutMs = 300000;

bool save(WindowFixture& ui, const QString& folder, const QString& name) {
    QTest::qWait(200); // lets the last repaint through
    const QString path = QDir(folder).filePath(name);
    const bool saved = ui.window().grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

void pickFormat(WindowFixture& ui, const char* list, const QString& id) {
    auto* combo = ui.control<QComboBox>(QLatin1String(list));
    combo->setCurrentIndex(combo->findData(id));
}

// Three camera clips listed, two ticked, converted plain and to DNxHR.
bool runTwoOfThree(WindowFixture& ui) {
    for (const char* name : {"A001_C003.MP4", "A001_C004.MP4", "A001_C005.MP4"}) {
        TestMedia::ClipSpec clip;
        clip.width = 1280;
        clip.height = 720;
        if (!TestMedia::copyClip(ui.root.filePath(QLatin1String(name)), clip)) {
            return false;
        }
    }
    ui.addFolder(ui.root.path());
    ui.clickRow(0);
    ui.clickRow(2);
    ui.control<QAbstractButton>(QStringLiteral("check_gen_HQ"))->click();
    pickFormat(ui, "combo_codec_HQ", QStringLiteral("dnxhr"));
    ui.control<QPushButton>(QStringLiteral("button_run"))->click();
    if (!QTest::qWaitFor([&] { return !ui.dialogs.messages.isEmpty(); }, RunTimeoutMs)) {
        return false;
    }
    ui.dialogs.dismissMessage();
    return true;
}

// The Operations page prepared for DaVinci Resolve, picked as a user picks it, so that the
// choices it sets are ticked.
bool savePreparedForResolve(WindowFixture& ui, const QString& folder) {
    ui.control<QTabWidget>(QStringLiteral("tabControl1"))->setCurrentIndex(0);
    auto* targets = ui.control<QComboBox>(QStringLiteral("combo_target"));
    const int resolve = targets->findData(QStringLiteral("resolve"));
    targets->setCurrentIndex(resolve);
    emit targets->activated(resolve);
    return save(ui, folder, QStringLiteral("reelprep-prepare-for.png"));
}

// Rows that ended each their own way, and a file that is no video, in a wider window.
bool rowsScene(const QString& folder) {
    WindowFixture ui;
    ui.window().resize(900, 600);
    if (!ui.show()) {
        return false;
    }
    TestMedia::ClipSpec cut;
    cut.seconds = 4.0;
    cut.indexFirst = true;
    TestMedia::ClipSpec phone;
    phone.rotation = 90;
    phone.exactRate = QStringLiteral("30000/1001");
    TestMedia::ClipSpec hdr;
    hdr.width = 640;
    hdr.height = 360;
    hdr.pixelFormat = QStringLiteral("yuv420p10le");
    hdr.hlg = true;
    hdr.audioTracks = 2;
    const bool made =
        TestMedia::copyClip(ui.root.filePath(QStringLiteral("C0001.mp4")), hdr) &&
        TestMedia::copyClip(ui.root.filePath(QStringLiteral("C0002.mp4")), cut) &&
        TestMedia::cutOffHalf(ui.root.filePath(QStringLiteral("C0002.mp4"))) &&
        TestMedia::copyClip(ui.root.filePath(QStringLiteral("C0003.mp4"))) &&
        TestMedia::writeFile(ui.root.filePath(QStringLiteral("C0003.avi")), "converted before") &&
        TestMedia::writeFile(ui.root.filePath(QStringLiteral("C0004.mp4")), "not a video") &&
        TestMedia::copyClip(ui.root.filePath(QStringLiteral("PXL_0005.mp4")), phone);
    if (!made) {
        return false;
    }
    ui.addFolder(ui.root.path());
    for (int row : {0, 1, 2, 4}) {
        ui.clickRow(row);
    }
    ui.control<QPushButton>(QStringLiteral("button_run"))->click();
    if (!QTest::qWaitFor([&] { return !ui.dialogs.messages.isEmpty(); }, RunTimeoutMs)) {
        return false;
    }
    ui.dialogs.dismissMessage();
    QTest::qWait(1000); // the last pictures
    return save(ui, folder, QStringLiteral("reelprep-rows.png"));
}

// A run under way: the first row shows its own percent, the others wait. The fake ffmpeg
// stands still at 37 %, so the picture is the same each time.
bool runningScene(const QString& folder) {
    WindowFixture ui;
    ui.window().resize(900, 600);
    if (!ui.show()) {
        return false;
    }
    for (const char* name : {"C0011.mp4", "C0012.mp4", "C0013.mp4"}) {
        if (!TestMedia::copyClip(ui.root.filePath(QLatin1String(name)))) {
            return false;
        }
    }
    ui.addFolder(ui.root.path());
    QTest::qWait(3000); // the pictures, taken by the real ffmpeg
    const FakeFfmpegOnPath stuckAt37Percent("progress");
    ui.control<QAbstractButton>(QStringLiteral("select_all"))->click();
    ui.control<QPushButton>(QStringLiteral("button_run"))->click();
    auto* list = ui.control<QListWidget>(QStringLiteral("MP4ListBox"));
    const bool running = QTest::qWaitFor(
        [&] {
            return list->item(0)->data(Reelprep::CheckListBox::MarkRole).toString().endsWith("37%");
        },
        RunTimeoutMs);
    const bool saved = running && save(ui, folder, QStringLiteral("reelprep-rows-running.png"));
    ui.control<QPushButton>(QStringLiteral("button_run"))->click(); // Stop
    return QTest::qWaitFor([&] { return !ui.dialogs.messages.isEmpty(); }, RunTimeoutMs) && saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    WindowFixture ui;
    if (!ui.show() || !runTwoOfThree(ui)) {
        std::fprintf(stderr, "the run did not end\n");
        return 1;
    }
    auto* tabs = ui.control<QTabWidget>(QStringLiteral("tabControl1"));
    bool saved = save(ui, folder, QStringLiteral("reelprep-window.png"));
    pickFormat(ui, "combo_codec_LQ", QStringLiteral("dnxhr-lb"));
    tabs->setCurrentIndex(1);
    saved = save(ui, folder, QStringLiteral("reelprep-advanced.png")) && saved;
    tabs->setCurrentIndex(3);
    saved = save(ui, folder, QStringLiteral("reelprep-run.png")) && saved;
    saved = savePreparedForResolve(ui, folder) && saved;
    saved = rowsScene(folder) && saved;
    saved = runningScene(folder) && saved;
    return saved ? 0 : 1;
}
