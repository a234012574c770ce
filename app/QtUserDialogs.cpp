#include "QtUserDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace Reelprep {

namespace {

const QString Caption = QStringLiteral("Reelprep");

} // namespace

QString QtUserDialogs::chooseFolder(QWidget* parent, const QString& startDir) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Add a folder of video files"),
                                             startDir);
}

QString QtUserDialogs::chooseFile(QWidget* parent, const QString& startDir, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Pick a file"), startDir, filter);
}

void QtUserDialogs::showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                std::function<void()> onDismissed) {
    auto* box = new QMessageBox(icon, Caption, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (onDismissed) {
        QObject::connect(box, &QMessageBox::finished, box,
                         [onDismissed = std::move(onDismissed)] { onDismissed(); });
    }
    box->open();
}

bool QtUserDialogs::askYesNo(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, Caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool QtUserDialogs::openFolder(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace Reelprep
