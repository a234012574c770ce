// Retakes the documents' pictures of the window: after a run, its Advanced page, its Run page
// and its Operations page prepared for an editor, each saved as a PNG into the folder given as the first argument (docs/). Not a test:
// run it by hand after a change to the window, on the offscreen platform or a display.
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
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
    return saved ? 0 : 1;
}
