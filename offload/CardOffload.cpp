#include "CardOffload.h"

#include "CopyVerifier.h"
#include "DurableFile.h"
#include "MhlGeneration.h"
#include "RollListing.h"
#include "RollName.h"
#include "RollSeal.h"
#include "TeeCopy.h"
#include "UncachedRead.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace Reelprep {

namespace {

using Entry = RollListing::Entry;

QString inside(const QString& folder, const QString& path) {
    return folder + QLatin1Char('/') + path;
}

bool isWithin(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// A card file's copy found in a roll: its destination, and whether it can be the card's.
struct Present {
    qsizetype destination = 0;
    bool sameSizeAndTime = false;
};

QList<Present> presentCopies(const Entry& file, const QStringList& rollFolders) {
    QList<Present> present;
    for (qsizetype d = 0; d < rollFolders.size(); ++d) {
        const QFileInfo copy(inside(rollFolders[d], file.path));
        if (copy.exists() || copy.isSymLink()) {
            present.append({d, copy.isFile() && !copy.isSymLink() && copy.size() == file.size &&
                                   copy.lastModified().toUTC() == file.lastModificationDate});
        }
    }
    return present;
}

QString differsSentence(const QString& copyPath) {
    return copyPath + QStringLiteral(": differs from the card's file; it is left as it is and "
                                     "nothing was copied");
}

RollFile rollFileOf(const Entry& file, quint64 xxh64) {
    RollFile rollFile;
    rollFile.path = file.path;
    rollFile.size = file.size;
    rollFile.lastModificationDate = file.lastModificationDate;
    rollFile.xxh64 = xxh64;
    rollFile.hashDate = QDateTime::currentDateTimeUtc();
    return rollFile;
}

// What is already in the rolls, proven equal to the card or not, before anything is written.
class RollsAsFound {
public:
    RollsAsFound(QString card, const QStringList& rollFolders)
        : m_card(std::move(card)), m_rollFolders(rollFolders), m_verified(rollFolders.size()) {}

    void check(const Entry& file) {
        const QList<Present> present = presentCopies(file, m_rollFolders);
        QList<qsizetype> candidates;
        for (const Present& copy : present) {
            if (copy.sameSizeAndTime) {
                candidates.append(copy.destination);
            } else {
                m_differing.append(
                    differsSentence(inside(m_rollFolders[copy.destination], file.path)));
            }
        }
        if (!candidates.isEmpty()) {
            readAgainstCard(file, candidates);
        }
    }

    // A sentence per copy that is not the card's.
    const QStringList& differing() const { return m_differing; }
    // Per destination, the files proven there.
    const QList<QList<RollFile>>& verified() const { return m_verified; }
    bool isVerified(qsizetype destination, const QString& path) const {
        return m_verifiedPaths.contains(QString::number(destination) + QLatin1Char('/') + path);
    }

private:
    // The card's file and its copies, read at once.
    void readAgainstCard(const Entry& file, const QList<qsizetype>& destinations) {
        std::vector<UncachedRead::Result> reads(std::size_t(destinations.size()) + 1);
        std::vector<std::thread> threads;
        threads.emplace_back([&] { reads[0] = UncachedRead::xxh64Of(inside(m_card, file.path)); });
        for (qsizetype i = 0; i < destinations.size(); ++i) {
            const QString copy = inside(m_rollFolders[destinations[i]], file.path);
            threads.emplace_back(
                [&reads, i, copy] { reads[std::size_t(i) + 1] = UncachedRead::xxh64Of(copy); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        const UncachedRead::Result& card = reads[0];
        for (qsizetype i = 0; i < destinations.size(); ++i) {
            const UncachedRead::Result& copy = reads[std::size_t(i) + 1];
            const QString copyPath = inside(m_rollFolders[destinations[i]], file.path);
            if (!card.read) {
                m_differing.append(inside(m_card, file.path) +
                                   QStringLiteral(": cannot be read: ") + card.error);
            } else if (!copy.read || copy.xxh64 != card.xxh64 || copy.size != card.size) {
                m_differing.append(differsSentence(copyPath));
            } else {
                m_verified[destinations[i]].append(rollFileOf(file, card.xxh64));
                m_verifiedPaths.insert(QString::number(destinations[i]) + QLatin1Char('/') +
                                       file.path);
            }
        }
    }

    const QString m_card;
    const QStringList m_rollFolders;
    QStringList m_differing;
    QList<QList<RollFile>> m_verified;
    QSet<QString> m_verifiedPaths;
};

// The copying of the files not yet in a roll, with each destination's verifier behind it.
class CopyRun {
public:
    CopyRun(QString card, const QStringList& rollFolders, const std::atomic_bool& stop)
        : m_card(std::move(card)), m_rollFolders(rollFolders), m_stop(stop),
          m_failedDestination(rollFolders.size(), false) {
        for (qsizetype d = 0; d < rollFolders.size(); ++d) {
            m_verifiers.push_back(std::make_unique<CopyVerifier>());
        }
    }

    // Copies `file` to the destinations given that have not failed; false when the card's file
    // could not be read (stopped included).
    void copy(const Entry& file, const QList<qsizetype>& destinations, qint64& bytesRead) {
        QList<qsizetype> targets;
        QStringList partials;
        for (qsizetype d : destinations) {
            if (m_failedDestination[d]) {
                continue;
            }
            const QString finalPath = inside(m_rollFolders[d], file.path);
            const QString partial = DurableFile::partialPathOf(finalPath);
            if (!QDir().mkpath(QFileInfo(finalPath).path())) {
                failDestination(d, QFileInfo(finalPath).path() +
                                       QStringLiteral(": the folder cannot be made"));
                continue;
            }
            targets.append(d);
            partials.append(partial);
        }
        if (targets.isEmpty()) {
            return;
        }
        const TeeCopy::Result copied = TeeCopy::copy(inside(m_card, file.path), partials, m_stop);
        bytesRead += copied.size;
        for (qsizetype i = 0; i < targets.size(); ++i) {
            settle(file, copied, targets[i], partials[i], copied.writeErrors.value(i));
        }
        if (!copied.read && !m_stop.load()) {
            m_problems.append(inside(m_card, file.path) + QStringLiteral(": cannot be read: ") +
                              copied.readError);
        }
    }

    // Waits for every copy's proof.
    void finish() {
        for (const auto& verifier : m_verifiers) {
            verifier->finish();
            m_problems.append(verifier->problems());
        }
    }

    const QList<RollFile>& verified(qsizetype destination) const {
        return m_verifiers[std::size_t(destination)]->verified();
    }
    const QStringList& problems() const { return m_problems; }

private:
    void settle(const Entry& file, const TeeCopy::Result& copied, qsizetype destination,
                const QString& partial, const QString& writeError) {
        if (copied.read && writeError.isEmpty()) {
            RollFile card = rollFileOf(file, copied.xxh64);
            card.size = copied.size;
            m_verifiers[std::size_t(destination)]->verify(
                {partial, inside(m_rollFolders[destination], file.path), card});
            return;
        }
        QFile::remove(partial);
        if (copied.read) {
            failDestination(destination, inside(m_rollFolders[destination], file.path) +
                                             QStringLiteral(": cannot be written: ") + writeError);
        }
    }

    // A disk that failed a write is full or gone read-only: the files after it are not tried.
    void failDestination(qsizetype destination, const QString& sentence) {
        m_failedDestination[destination] = true;
        m_problems.append(sentence + QStringLiteral("; no more files are copied to ") +
                          m_rollFolders[destination]);
    }

    const QString m_card;
    const QStringList m_rollFolders;
    const std::atomic_bool& m_stop;
    QList<bool> m_failedDestination;
    std::vector<std::unique_ptr<CopyVerifier>> m_verifiers;
    QStringList m_problems;
};

// A partial copy an interrupted offload left of a card file: taken up again from the start.
void removeLeftBehind(const RollListing& card, const QStringList& rollFolders) {
    for (const QString& rollFolder : rollFolders) {
        for (const Entry& file : card.files) {
            const QString partial = DurableFile::partialPathOf(inside(rollFolder, file.path));
            if (QFileInfo(partial).isFile()) {
                QFile::remove(partial);
            }
        }
    }
}

QString sealed(const QString& rollFolder, const QString& roll, const QList<RollFile>& files,
               QStringList& problems) {
    RollSeal::Request request;
    request.rollFolder = rollFolder;
    request.rollName = roll;
    request.process = MhlGeneration::Transfer;
    request.files = files;
    const RollSeal::Result result = RollSeal::seal(request);
    if (!result.sealed) {
        problems.append(rollFolder + QStringLiteral(": the manifest cannot be written: ") +
                        result.error);
    }
    return result.generationPath;
}

qint64 bytesOf(const RollListing& listing) {
    qint64 bytes = 0;
    for (const Entry& file : listing.files) {
        bytes += file.size;
    }
    return bytes;
}

} // namespace

int CardOffload::Result::verifiedDestinations() const {
    int count = 0;
    for (const Destination& destination : destinations) {
        count +=
            destination.verified.size() == files && !destination.generationPath.isEmpty() ? 1 : 0;
    }
    return count;
}

QString CardOffload::problemWith(const Request& request) {
    const QFileInfo card(request.card);
    if (!card.isDir()) {
        return QStringLiteral("The card \"%1\" is not a folder.").arg(request.card);
    }
    if (request.destinations.isEmpty() || request.destinations.size() > 2) {
        return QStringLiteral("An offload copies to one or two destinations.");
    }
    const QString cardPath = card.canonicalFilePath();
    QStringList seen;
    for (const QString& destination : request.destinations) {
        const QString path = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (isWithin(canonical.isEmpty() ? path : canonical, cardPath)) {
            return QStringLiteral("The destination \"%1\" is on the card.").arg(destination);
        }
        if (seen.contains(canonical.isEmpty() ? path : canonical)) {
            return QStringLiteral("The destination \"%1\" is given twice.").arg(destination);
        }
        seen.append(canonical.isEmpty() ? path : canonical);
    }
    if (request.roll.contains(QLatin1Char('/')) || request.roll == QStringLiteral(".") ||
        request.roll == QStringLiteral("..")) {
        return QStringLiteral("The roll's name \"%1\" cannot be a folder's name.")
            .arg(request.roll);
    }
    return {};
}

CardOffload::Result CardOffload::run(const Request& request, const std::atomic_bool& stop,
                                     const Progress& progress) {
    QElapsedTimer clock;
    clock.start();
    Result result;
    if (const QString problem = problemWith(request); !problem.isEmpty()) {
        result.problems.append(problem);
        return result;
    }
    result.roll = request.roll.isEmpty() ? RollName::ofCard(request.card) : request.roll;
    const QString card = QFileInfo(request.card).canonicalFilePath();
    QStringList rollFolders;
    for (const QString& destination : request.destinations) {
        rollFolders.append(QDir::cleanPath(QFileInfo(destination).absoluteFilePath()) +
                           QLatin1Char('/') + result.roll);
    }
    const RollListing listing = RollListing::of(card);
    const qint64 total = bytesOf(listing);

    RollsAsFound found(card, rollFolders);
    for (const Entry& file : listing.files) {
        found.check(file);
    }
    if (!found.differing().isEmpty()) {
        result.problems = found.differing();
        return result;
    }
    removeLeftBehind(listing, rollFolders);
    for (const QString& rollFolder : rollFolders) {
        for (const Entry& folder : listing.folders) {
            QDir().mkpath(inside(rollFolder, folder.path));
        }
        if (!QDir().mkpath(rollFolder)) {
            result.problems.append(rollFolder + QStringLiteral(": the folder cannot be made"));
        }
    }

    CopyRun copying(card, rollFolders, stop);
    qint64 done = 0;
    for (const Entry& file : listing.files) {
        if (stop.load()) {
            result.stopped = true;
            break;
        }
        if (progress) {
            progress(file.path, done, total);
        }
        QList<qsizetype> missing;
        for (qsizetype d = 0; d < rollFolders.size(); ++d) {
            if (!found.isVerified(d, file.path)) {
                missing.append(d);
            }
        }
        copying.copy(file, missing, done);
    }
    result.stopped = result.stopped || stop.load();
    copying.finish();
    if (progress) {
        progress(QString(), done, total);
    }
    result.problems.append(copying.problems());
    result.bytes = done;

    for (qsizetype d = 0; d < rollFolders.size(); ++d) {
        Destination destination;
        destination.rollFolder = rollFolders[d];
        destination.verified = found.verified()[d] + copying.verified(d);
        if (!destination.verified.isEmpty()) {
            destination.generationPath =
                sealed(rollFolders[d], result.roll, destination.verified, result.problems);
        }
        result.destinations.append(destination);
    }
    int verifiedEverywhere = int(listing.files.size());
    for (const Destination& destination : result.destinations) {
        verifiedEverywhere = std::min(verifiedEverywhere, int(destination.verified.size()));
    }
    result.files = verifiedEverywhere;
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

} // namespace Reelprep
