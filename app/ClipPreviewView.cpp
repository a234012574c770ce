#include "ClipPreviewView.h"

#include "CheckListBox.h"
#include "ClipRowDelegate.h"
#include "RunDefaults.h"

#include <QImage>
#include <QStandardPaths>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace Reelprep {

ClipPreviewView::ClipPreviewView(CheckListBox* list, ClipPreviewSettings settings)
    : QObject(list), m_list(list), m_previews(std::move(settings)),
      m_plainIcon(list->style()
                      ->standardIcon(QStyle::SP_FileIcon, nullptr, list)
                      .pixmap(ClipRowDelegate::PictureHeight)) {
    connect(list->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { onRowsInserted(first, last); });
    connect(list->model(), &QAbstractItemModel::modelReset, this, &ClipPreviewView::forgetRows);
    connect(&m_previews, &ClipPreviews::previewed, this, &ClipPreviewView::onPreviewed);
}

ClipPreviewSettings ClipPreviewView::defaultSettings() {
    ClipPreviewSettings settings;
    // Found once, as the window opens: the pictures need the real ffmpeg whatever PATH holds
    // by the time a folder is added.
    const QString ffmpeg = QStandardPaths::findExecutable(settings.ffmpeg.ffmpegProgram);
    if (!ffmpeg.isEmpty()) {
        settings.ffmpeg.ffmpegProgram = ffmpeg;
    }
    settings.probeHelperProgram = RunDefaults::probeHelper();
    settings.cacheFolder = ClipPreviews::defaultCacheFolder();
    // Half the cores, so that a run started meanwhile keeps the rest.
    settings.picturesAtOnce = std::clamp(QThread::idealThreadCount() / 2, 2, 4);
    settings.pictureWidth = ClipRowDelegate::PictureWidth;
    settings.pictureHeight = ClipRowDelegate::PictureHeight;
    return settings;
}

// Rows come one by one as a folder's are added; they are asked for together once the window's
// thread is free again.
void ClipPreviewView::onRowsInserted(int first, int last) {
    if (m_newRows.isEmpty()) {
        QTimer::singleShot(0, this, &ClipPreviewView::askForNewRows);
    }
    for (int row = first; row <= last; ++row) {
        m_newRows << QPersistentModelIndex(m_list->model()->index(row, 0));
    }
}

void ClipPreviewView::askForNewRows() {
    QList<InputFile> recordings;
    for (const QPersistentModelIndex& row : std::exchange(m_newRows, {})) {
        if (!row.isValid()) {
            continue;
        }
        const InputFile recording = CheckListBox::recordingOf(row);
        QList<QPersistentModelIndex>& rows = m_waiting[recording.path];
        if (rows.isEmpty()) {
            recordings << recording;
        }
        rows << row;
    }
    if (!recordings.isEmpty()) {
        m_previews.preview(recordings);
    }
}

void ClipPreviewView::onPreviewed(const QList<ClipPreview>& batch) {
    for (const ClipPreview& preview : batch) {
        const QList<QPersistentModelIndex> rows =
            preview.pictureToCome ? m_waiting.value(preview.path) : m_waiting.take(preview.path);
        for (const QPersistentModelIndex& row : rows) {
            if (row.isValid()) {
                show(row, preview);
            }
        }
    }
}

void ClipPreviewView::show(const QPersistentModelIndex& row, const ClipPreview& preview) {
    QListWidgetItem* item = m_list->itemFromIndex(row);
    QPixmap picture;
    if (!preview.thumbnail.isEmpty()) {
        picture = QPixmap::fromImage(QImage(preview.thumbnail));
    }
    if (!preview.pictureToCome) {
        item->setData(CheckListBox::ThumbnailRole, picture.isNull() ? m_plainIcon : picture);
    }
    QString facts = preview.facts;
    if (!preview.problem.isEmpty()) {
        const QString why = QStringLiteral("Cannot be shown: ") + preview.problem;
        facts = facts.isEmpty() ? why : facts + QStringLiteral(" \u00b7 ") + why;
        // The tooltip says it before any run's status, as it says the recording's parts.
        const QString before = item->data(CheckListBox::RecordingTipRole).toString();
        const QString tip = before.isEmpty() ? why : before + QLatin1Char('\n') + why;
        item->setToolTip(item->toolTip() == before ? tip
                                                   : why + QLatin1Char('\n') + item->toolTip());
        item->setData(CheckListBox::RecordingTipRole, tip);
    }
    item->setData(CheckListBox::FactsRole, facts);
}

void ClipPreviewView::forgetRows() {
    m_previews.cancelAll();
    m_waiting.clear();
    m_newRows.clear();
}

} // namespace Reelprep
