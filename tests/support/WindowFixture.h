#pragma once

#include "Form1.h"
#include "ScriptedDialogs.h"
#include "WindowSettings.h"

#include <QTemporaryDir>

class QMenu;
#include <memory>

// The user's cache folder ($XDG_CACHE_HOME) pointed at an empty temporary folder while it
// lives, so that the clips' pictures a test's window takes are its own.
struct TemporaryCacheHome {
    TemporaryCacheHome();
    ~TemporaryCacheHome();
    TemporaryCacheHome(const TemporaryCacheHome&) = delete;
    TemporaryCacheHome& operator=(const TemporaryCacheHome&) = delete;
    QTemporaryDir folder;
};

// A main window for one test: its dialogs answered by a script, its settings in a store of its
// own that starts empty, a cache of its own, and a fresh temporary folder for the files the
// test adds. Controls are found by their object names.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    Reelprep::Form1& window() { return *m_window; }
    template <typename T = QWidget> T* control(const QString& name) const {
        return m_window->findChild<T*>(name);
    }
    // Shows the window; false when it never appeared.
    bool show();
    // Clicks Add and chooses `folder` in the folder dialog; returns once it is listed.
    void addFolder(const QString& folder);
    // Waits until every folder and file added is in the list.
    void waitUntilListed() const;
    // Clicks a row of the file list on its text.
    void clickRow(int row) const;
    // Right-clicks a row of the file list; the menu that pops up, or nullptr.
    QMenu* rightClickRow(int row) const;
    // Clicks Run and returns once the run's end message is shown (a test failure after
    // `timeoutMs`).
    void runToEndMessage(int timeoutMs = 120000) const;
    QString log() const;

    ScriptedDialogs dialogs;
    QTemporaryDir root;
    TemporaryCacheHome cacheHome;

private:
    QTemporaryDir m_settingsFolder;

public:
    Reelprep::WindowSettings settings;

private:
    std::unique_ptr<Reelprep::Form1> m_window; // after dialogs, which it uses to the end
};
