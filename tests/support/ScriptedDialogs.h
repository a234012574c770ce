#pragma once

#include "UserDialogs.h"

#include <QList>
#include <QStringList>
#include <functional>

// Answers the window's dialogs from a script, as KeePassXC's tests do: each folder dialog takes
// the next of `folders` and each file dialog the next of `files` (an empty one, or none left,
// is Cancel), each question the next of
// `answers` (none left is No). Messages are recorded and stay open until dismissMessage().
class ScriptedDialogs : public Reelprep::UserDialogs {
public:
    struct Message {
        QString text;
        QMessageBox::Icon icon;
    };

    QString chooseFolder(QWidget* parent, const QString& startDir) override;
    QString chooseFile(QWidget* parent, const QString& startDir, const QString& filter) override;
    void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                     std::function<void()> onDismissed = {}) override;
    bool askYesNo(QWidget* parent, const QString& text) override;
    // Records the folder in `openedFolders`; no file manager is started.
    bool openFolder(const QString& folder) override;

    // Closes the oldest open message, as its OK button does.
    void dismissMessage();
    qsizetype openMessages() const { return m_onDismissed.size(); }

    QStringList folders;
    QStringList files;
    QStringList fileFilters; // the filter each file dialog was opened with
    QList<bool> answers;
    QStringList startDirs;
    QStringList questions;
    QList<Message> messages;
    QStringList openedFolders;

private:
    QList<std::function<void()>> m_onDismissed;
};
