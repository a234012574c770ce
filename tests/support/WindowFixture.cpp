#include "WindowFixture.h"

#include "FolderWalker.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

TemporaryCacheHome::TemporaryCacheHome() {
    qputenv("XDG_CACHE_HOME", folder.path().toUtf8());
}

TemporaryCacheHome::~TemporaryCacheHome() {
    qunsetenv("XDG_CACHE_HOME");
}

WindowFixture::WindowFixture()
    : settings(std::make_unique<QSettings>(m_settingsFolder.filePath("reelprep.conf"),
                                           QSettings::IniFormat)),
      m_window(std::make_unique<Reelprep::Form1>(dialogs, settings)) {}

WindowFixture::~WindowFixture() = default;

bool WindowFixture::show() {
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get());
}

void WindowFixture::addFolder(const QString& folder) {
    dialogs.folders << folder;
    control<QPushButton>(QStringLiteral("button_browse"))->click();
    waitUntilListed();
}

void WindowFixture::waitUntilListed() const {
    const auto* walker = m_window->findChild<Reelprep::FolderWalker*>();
    QTRY_VERIFY_WITH_TIMEOUT(!walker->isBusy(), 60000);
}

void WindowFixture::clickRow(int row) const {
    auto* list = control<QListWidget>(QStringLiteral("MP4ListBox"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

QMenu* WindowFixture::rightClickRow(int row) const {
    auto* list = control<QListWidget>(QStringLiteral("MP4ListBox"));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    auto* menu = list->findChild<QMenu*>(QStringLiteral("MP4ListBox_menu"));
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

void WindowFixture::runToEndMessage(int timeoutMs) const {
    const qsizetype before = dialogs.messages.size();
    control<QPushButton>(QStringLiteral("button_run"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages.size(), before + 1, timeoutMs);
}

QString WindowFixture::log() const {
    return control<QPlainTextEdit>(QStringLiteral("errorTextBox"))->toPlainText();
}
