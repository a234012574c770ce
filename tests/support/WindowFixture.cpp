#include "WindowFixture.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

WindowFixture::WindowFixture() : m_window(std::make_unique<Reelprep::Form1>(dialogs)) {}

WindowFixture::~WindowFixture() = default;

bool WindowFixture::show() {
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get());
}

void WindowFixture::addFolder(const QString& folder) {
    dialogs.folders << folder;
    control<QPushButton>(QStringLiteral("button_browse"))->click();
}

void WindowFixture::clickRow(int row) const {
    auto* list = control<QListWidget>(QStringLiteral("MP4ListBox"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

QString WindowFixture::log() const {
    return control<QPlainTextEdit>(QStringLiteral("errorTextBox"))->toPlainText();
}
