#include "ScriptedDialogs.h"

QString ScriptedDialogs::chooseFolder(QWidget*, const QString& startDir) {
    startDirs << startDir;
    return folders.isEmpty() ? QString() : folders.takeFirst();
}

QString ScriptedDialogs::chooseFile(QWidget*, const QString& startDir, const QString& filter) {
    startDirs << startDir;
    fileFilters << filter;
    return files.isEmpty() ? QString() : files.takeFirst();
}

void ScriptedDialogs::showMessage(QWidget*, const QString& text, QMessageBox::Icon icon,
                                  std::function<void()> onDismissed) {
    messages.append({text, icon});
    m_onDismissed.append(std::move(onDismissed));
}

bool ScriptedDialogs::askYesNo(QWidget*, const QString& text) {
    questions << text;
    return !answers.isEmpty() && answers.takeFirst();
}

bool ScriptedDialogs::openFolder(const QString& folder) {
    openedFolders << folder;
    return true;
}

void ScriptedDialogs::dismissMessage() {
    if (m_onDismissed.isEmpty()) {
        return;
    }
    const std::function<void()> onDismissed = m_onDismissed.takeFirst();
    if (onDismissed) {
        onDismissed();
    }
}
