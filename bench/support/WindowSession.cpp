/*
 * Drives the main window by finding its controls by object name and clicking them, with answers
 * queued in the scripted dialogs beforehand. Two waits turn clicks into finished work: addFolder()
 * processes events until the FolderWalker is idle, and waitForMessages() blocks in m_waiting,
 * which Dialogs::showMessage() quits.
 */
#include "WindowSession.h"

#include "FolderWalker.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

WindowSession::WindowSession()
    : m_settings(std::make_unique<QSettings>(m_settingsFolder.filePath("reelprep.conf"),
                                             QSettings::IniFormat)) {}

void WindowSession::selectOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

void WindowSession::show() {
    m_window.show();
    if (!QTest::qWaitForWindowExposed(&m_window)) {
        qFatal("the window was never exposed");
    }
}

void WindowSession::addFolder(const QString& folder) {
    // Queued before the click, since the folder dialog may be asked for inside click() itself.
    m_dialogs.folders << folder;
    control<QPushButton>("button_browse")->click();
    const auto* walker = m_window.findChild<Reelprep::FolderWalker*>();
    while (walker->isBusy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void WindowSession::clickRow(int row) {
    auto* list = control<QListWidget>("MP4ListBox");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

void WindowSession::clickRun() {
    control<QPushButton>("button_run")->click();
}

void WindowSession::clickClear() {
    control<QPushButton>("button_clear")->click();
}

int WindowSession::listCount() const {
    return control<QListWidget>("MP4ListBox")->count();
}

int WindowSession::logLineCount() const {
    return control<QPlainTextEdit>("errorTextBox")->blockCount();
}

bool WindowSession::waitForMessages(qsizetype count, int timeoutMs) {
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &m_waiting, &QEventLoop::quit);
    timeout.start(timeoutMs);
    // The count runs from the session's start, so earlier messages count too. One message ends one
    // exec(): with count 3 and one message recorded, the loop goes round twice unless the timeout
    // comes first.
    while (m_dialogs.messages.size() < count && timeout.isActive()) {
        m_waiting.exec();
    }
    return m_dialogs.messages.size() >= count;
}

void WindowSession::Dialogs::showMessage(QWidget* parent, const QString& text,
                                         QMessageBox::Icon icon,
                                         std::function<void()> onDismissed) {
    // Recorded first, so that the woken wait sees the new size.
    ScriptedDialogs::showMessage(parent, text, icon, std::move(onDismissed));
    m_waiting.quit();
}
