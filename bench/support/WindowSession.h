#pragma once

#include "Form1.h"
#include "ScriptedDialogs.h"
#include "WindowSettings.h"

#include <QEventLoop>
#include <QString>
#include <QTemporaryDir>

// A main window for a benchmark, driven the way a user drives it: Add answers the folder dialog
// with a given folder, rows are clicked, Run is clicked. Its dialogs are scripted and record
// the messages; waitForMessages() returns the moment one is shown, without the sleeps of QTest's
// waiting helpers. Window's thread only.
class WindowSession {
public:
    WindowSession();

    // The benchmarks measure the window on the offscreen platform unless QT_QPA_PLATFORM names
    // another. Call before the QApplication is created.
    static void selectOffscreenPlatform();

    Reelprep::Form1& window() { return m_window; }
    const ScriptedDialogs& dialogs() const { return m_dialogs; }
    // Shows the window and waits until it is exposed; a fatal error when it never is.
    void show();
    // Clicks Add and chooses `folder` in the folder dialog; returns once it is listed.
    void addFolder(const QString& folder);
    // Clicks a row of the file list, which selects and ticks it.
    void clickRow(int row);
    void clickRun();
    void clickClear();
    int listCount() const;
    int logLineCount() const;

    // Spins the event loop until `count` messages have been shown in all; false when they were
    // not within the time.
    bool waitForMessages(qsizetype count, int timeoutMs);

private:
    // Quits the session's waiting loop as soon as a message is shown.
    class Dialogs : public ScriptedDialogs {
    public:
        explicit Dialogs(QEventLoop& waiting) : m_waiting(waiting) {}
        void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                         std::function<void()> onDismissed) override;

    private:
        QEventLoop& m_waiting;
    };

    template <typename T> T* control(const char* name) const {
        return m_window.findChild<T*>(QLatin1String(name));
    }

    QEventLoop m_waiting;
    Dialogs m_dialogs{m_waiting};
    QTemporaryDir m_settingsFolder; // each session starts with the window's defaults
    Reelprep::WindowSettings m_settings;
    Reelprep::Form1 m_window{m_dialogs, m_settings}; // after what it uses to the end
};
