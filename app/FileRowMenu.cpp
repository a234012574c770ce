#include "FileRowMenu.h"

#include "CheckListBox.h"
#include "RunController.h"
#include "UserDialogs.h"

#include <QFileInfo>
#include <QMenu>

namespace Reelprep {

FileRowMenu::FileRowMenu(CheckListBox* list, RunController& run, UserDialogs& dialogs,
                         std::function<QString(const InputFile&)> outputFolderOf)
    : QObject(list), m_list(list), m_run(run), m_dialogs(dialogs),
      m_outputFolderOf(std::move(outputFolderOf)), m_menu(new QMenu(list)) {
    m_menu->setObjectName(QStringLiteral("MP4ListBox_menu"));
    QAction* clipFolder = m_menu->addAction(QStringLiteral("Open the clip's folder"));
    clipFolder->setObjectName(QStringLiteral("action_open_clip_folder"));
    connect(clipFolder, &QAction::triggered, this, &FileRowMenu::openClipFolder);
    QAction* outputFolder = m_menu->addAction(QStringLiteral("Open the outputs' folder"));
    outputFolder->setObjectName(QStringLiteral("action_open_output_folder"));
    connect(outputFolder, &QAction::triggered, this, &FileRowMenu::openOutputFolder);
    m_menu->addSeparator();
    m_stop = m_menu->addAction(QStringLiteral("Stop this clip"));
    m_stop->setObjectName(QStringLiteral("action_stop_clip"));
    connect(m_stop, &QAction::triggered, this, [this] { m_run.stopRow(m_row); });
    m_remove = m_menu->addAction(QStringLiteral("Remove from the list"));
    m_remove->setObjectName(QStringLiteral("action_remove_row"));
    connect(m_remove, &QAction::triggered, this, &FileRowMenu::removeRow);

    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &FileRowMenu::showAt);
}

void FileRowMenu::showAt(const QPoint& position) {
    const QModelIndex row = m_list->indexAt(position);
    if (!row.isValid()) {
        return;
    }
    m_row = row;
    m_stop->setEnabled(m_run.runsRow(m_row));
    m_remove->setEnabled(!m_run.inProgress());
    m_menu->popup(m_list->viewport()->mapToGlobal(position));
}

void FileRowMenu::openFolder(const QString& folder, const QString& what) {
    if (!QFileInfo(folder).isDir()) {
        m_dialogs.showMessage(
            m_list->window(),
            QStringLiteral("%1 \"%2\" is not there (yet): nothing can be shown.").arg(what, folder),
            QMessageBox::Warning);
        return;
    }
    if (!m_dialogs.openFolder(folder)) {
        m_dialogs.showMessage(
            m_list->window(),
            QStringLiteral("No file manager could be asked to show \"%1\".").arg(folder),
            QMessageBox::Warning);
    }
}

void FileRowMenu::openClipFolder() {
    if (m_row.isValid()) {
        openFolder(QFileInfo(CheckListBox::recordingOf(m_row).path).absolutePath(),
                   QStringLiteral("The clip's folder"));
    }
}

void FileRowMenu::openOutputFolder() {
    if (m_row.isValid()) {
        openFolder(m_outputFolderOf(CheckListBox::recordingOf(m_row)),
                   QStringLiteral("The outputs' folder"));
    }
}

// The run may have started since the menu opened.
void FileRowMenu::removeRow() {
    if (m_row.isValid() && !m_run.inProgress()) {
        delete m_list->takeItem(m_row.row());
    }
}

} // namespace Reelprep
