#include "CardRecordings.h"

#include "CameraLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace Reelprep {

namespace {

struct Part {
    QString path;
    int number = 0;
};

// A part's place in its recording: "02" is 2; a name without digits there ("GOPR") comes
// first.
int partNumber(const QString& captured) {
    QString digits;
    for (const QChar character : captured) {
        if (character.isDigit()) {
            digits += character;
        }
    }
    return digits.isEmpty() ? 0 : digits.toInt();
}

// The file a camera's template names beside `clip`, as it is spelled on disk (a card mounted
// on Linux may show names in another case); empty when there is none.
QString fileBeside(const QString& clip, const CameraLayout& layout, const QString& replacement) {
    if (replacement.isEmpty()) {
        return {};
    }
    QString wanted = clip;
    wanted.replace(layout.clip, replacement);
    if (QFileInfo(wanted).isFile()) {
        return wanted;
    }
    const QFileInfo info(wanted);
    const QStringList found = QDir(info.path()).entryList({info.fileName()}, QDir::Files);
    return found.size() == 1 ? info.dir().filePath(found.first()) : QString();
}

bool filledFile(const QString& path, const CameraLayout& layout) {
    return double(QFileInfo(path).size()) >= FullFileShare * double(layout.splitBytes);
}

bool follows(const Part& next, const Part& previous, const CameraLayout& layout) {
    return next.number == previous.number + 1 &&
           (layout.parts == CameraLayout::Parts::Chapters || filledFile(previous.path, layout));
}

// The parts of each recording by its first part's path; `matched` is each clip's row.
QHash<QString, QStringList> chainsOf(const QStringList& clips, const QList<CameraClip>& matched) {
    // Parts of one recording by what their names share, lower case (a card keeps one case).
    QHash<QString, QList<Part>> named;
    QHash<QString, const CameraLayout*> layouts;
    for (qsizetype index = 0; index < clips.size(); ++index) {
        const QString& clip = clips.at(index);
        const auto& [layout, match] = matched.at(index);
        if (layout == nullptr || layout->parts == CameraLayout::Parts::None) {
            continue;
        }
        const QString recording =
            (clip.left(match.capturedStart(u"part")) + clip.mid(match.capturedEnd(u"part")))
                .toLower();
        named[recording].append({clip, partNumber(match.captured(u"part"))});
        layouts.insert(recording, layout);
    }
    QHash<QString, QStringList> chains;
    for (auto parts = named.begin(); parts != named.end(); ++parts) {
        std::sort(parts->begin(), parts->end(),
                  [](const Part& left, const Part& right) { return left.number < right.number; });
        QString first;
        for (qsizetype index = 0; index < parts->size(); ++index) {
            const Part& part = parts->at(index);
            if (index == 0 || !follows(part, parts->at(index - 1), *layouts.value(parts.key()))) {
                first = part.path;
            }
            chains[first] << part.path;
        }
    }
    return chains;
}

// `layout`: the first part's row, nullptr for none.
Recording recordingOf(const QStringList& parts, const CameraLayout* layout) {
    Recording recording;
    recording.parts = parts;
    if (layout == nullptr) {
        return recording;
    }
    for (const QString& part : parts) {
        const QString proxy = fileBeside(part, *layout, layout->proxy);
        if (proxy.isEmpty()) {
            recording.cameraProxies.clear();
            break;
        }
        recording.cameraProxies << proxy;
    }
    recording.sidecar = fileBeside(parts.first(), *layout, layout->sidecar);
    return recording;
}

} // namespace

QList<Recording> CardRecordings::group(const QStringList& clips, bool joinParts) {
    QList<CameraClip> matched;
    matched.reserve(clips.size());
    for (const QString& clip : clips) {
        matched << cameraClipOf(clip);
    }
    QList<Recording> recordings;
    if (!joinParts) {
        for (qsizetype index = 0; index < clips.size(); ++index) {
            recordings << recordingOf({clips.at(index)}, matched.at(index).layout);
        }
        return recordings;
    }
    const QHash<QString, QStringList> chains = chainsOf(clips, matched);
    QHash<QString, bool> laterPart;
    for (const QStringList& chain : chains) {
        for (qsizetype index = 1; index < chain.size(); ++index) {
            laterPart.insert(chain.at(index), true);
        }
    }
    for (qsizetype index = 0; index < clips.size(); ++index) {
        const QString& clip = clips.at(index);
        if (!laterPart.value(clip)) {
            recordings << recordingOf(chains.value(clip, {clip}), matched.at(index).layout);
        }
    }
    return recordings;
}

QString CardRecordings::ownFolderHolds(const QString& folder) {
    const QString path = QDir::cleanPath(folder);
    for (const CameraLayout& layout : cameraLayouts()) {
        for (const CameraLayout::OwnFolder& own : layout.ownFolders) {
            if (own.folder.match(path).hasMatch()) {
                return own.holds;
            }
        }
    }
    return {};
}

} // namespace Reelprep
