#include "OffloadRun.h"

#include <QMetaObject>

namespace Reelprep {

OffloadRun::OffloadRun(QObject* parent) : QObject(parent) {}

OffloadRun::~OffloadRun() {
    stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool OffloadRun::start(const CardOffload::Request& request) {
    if (inProgress()) {
        return false;
    }
    m_stop = false;
    m_thread = std::thread([this, request] {
        const CardOffload::Progress progress = [this](const QString& path, qint64 done,
                                                      qint64 total) {
            QMetaObject::invokeMethod(
                this, [this, text = progressText(path, done, total)] { emit progressed(text); },
                Qt::QueuedConnection);
        };
        m_result = CardOffload::run(request, m_stop, progress);
        QMetaObject::invokeMethod(this, &OffloadRun::onFinished, Qt::QueuedConnection);
    });
    return true;
}

void OffloadRun::stop() {
    m_stop = true;
}

void OffloadRun::onFinished() {
    m_thread.join();
    emit finished(m_result);
}

QString OffloadRun::summary(const CardOffload::Result& result) {
    const double megabytes = double(result.bytes) / 1e6;
    const double rate = result.seconds > 0 ? megabytes / result.seconds : 0;
    return QStringLiteral("Offloaded %1 files, %2 MB in %3 s (%4 MB/s), verified on %5 of %6 "
                          "destinations.")
        .arg(QString::number(result.files), QString::number(megabytes, 'f', 1),
             QString::number(result.seconds, 'f', 1), QString::number(rate, 'f', 1),
             QString::number(result.verifiedDestinations()),
             QString::number(result.destinations.size()));
}

namespace {

QString inRoll(const QString& path, const QString& card, const QString& rollFolder) {
    return path.startsWith(card + QLatin1Char('/')) ? rollFolder + path.mid(card.size()) : path;
}

} // namespace

QList<InputFile> OffloadRun::inputsInRoll(const QList<InputFile>& inputs, const QString& card,
                                          const QString& rollFolder) {
    QList<InputFile> moved;
    for (const InputFile& input : inputs) {
        InputFile copy = input;
        if (input.addedFolder == card) {
            copy.addedFolder = rollFolder;
            copy.path = inRoll(input.path, card, rollFolder);
            copy.sidecar = inRoll(input.sidecar, card, rollFolder);
            for (QString& part : copy.laterParts) {
                part = inRoll(part, card, rollFolder);
            }
            for (QString& proxy : copy.cameraProxies) {
                proxy = inRoll(proxy, card, rollFolder);
            }
        }
        moved << copy;
    }
    return moved;
}

QString OffloadRun::progressText(const QString& path, qint64 done, qint64 total) {
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    return QStringLiteral("Offloading %1% %2").arg(QString::number(percent), path);
}

} // namespace Reelprep
