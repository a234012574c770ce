// Retakes the documents' pictures of the window: after a run, its Advanced page, its Run page,
// its Operations page prepared for an editor, the rows of clips that fared differently and those
// of a run under way, the run's progress and a row's menu, each saved as a PNG into the folder
// given as the first argument (docs/). Not a test: run it by hand after a change to the window,
// on the offscreen platform or a display.
#include "CheckListBox.h"
#include "FakeFfmpegOnPath.h"
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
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

// Clips named as a camera names them, 1280x720, one second long, in the window's folder.
bool copyCameraClips(WindowFixture& ui, const QStringList& names) {
    for (const QString& name : names) {
        if (!TestMedia::copyClip(ui.root.filePath(name), {true, 25, 1.0, false, 1280, 720})) {
            return false;
        }
    }
    return true;
}

// Three camera clips listed, two ticked, converted plain and to DNxHR.
bool runTwoOfThree(WindowFixture& ui) {
    if (!copyCameraClips(ui, {"A001_C003.MP4", "A001_C004.MP4", "A001_C005.MP4"})) {
        return false;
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

// The window with the menu that pops up over it painted in, where it shows on the screen.
bool saveWithMenu(WindowFixture& ui, QMenu& menu, const QString& folder, const QString& name) {
    QTest::qWait(200);
    QPixmap picture = ui.window().grab();
    QPainter painter(&picture);
    painter.drawPixmap(ui.window().mapFromGlobal(menu.pos()), menu.grab());
    painter.end();
    const QString path = QDir(folder).filePath(name);
    const bool saved = picture.save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// Four clips converted one at a time, the third standing still at 37% (the fake ffmpeg, the
// real one for the others): the bar and its text say how far the whole run is, the row its own
// job's percent; then that row's menu.
bool progressAndRowMenu(const QString& folder) {
    WindowFixture ui;
    if (!copyCameraClips(ui,
                         {"A001_C006.MP4", "A001_C007.MP4", "A001_C008.MP4", "A001_C009.MP4"})) {
        return false;
    }
    const FakeFfmpegOnPath stuckOnTheThird("stuck-on");
    qputenv("FAKE_FFMPEG_STUCK_ON", "A001_C008");
    if (!ui.show()) {
        return false;
    }
    ui.addFolder(ui.root.path());
    ui.control<QAbstractButton>(QStringLiteral("select_all"))->click();
    ui.control<QPushButton>(QStringLiteral("button_run"))->click();
    auto* list = ui.control<QListWidget>(QStringLiteral("MP4ListBox"));
    if (!QTest::qWaitFor([&] { return list->item(2)->toolTip() == "Running: 37%"; },
                         RunTimeoutMs)) {
        return false;
    }
    QTest::qWait(1500); // the time left settles
    bool saved = save(ui, folder, QStringLiteral("reelprep-progress.png"));
    QMenu* menu = ui.rightClickRow(2);
    saved = menu != nullptr && saveWithMenu(ui, *menu, folder, "reelprep-row-menu.png") && saved;
    if (menu != nullptr) {
        menu->close();
    }
    ui.control<QPushButton>(QStringLiteral("button_run"))->click(); // Stop
    const bool stopped =
        QTest::qWaitFor([&] { return !ui.dialogs.messages.isEmpty(); }, RunTimeoutMs);
    ui.dialogs.dismissMessage();
    qunsetenv("FAKE_FFMPEG_STUCK_ON");
    return saved && stopped;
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
    saved = progressAndRowMenu(folder) && saved;
    return saved ? 0 : 1;
}
