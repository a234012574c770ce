#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>

namespace Reelprep {

// Files that were reported written, each held back until nothing has happened to it for a
// quiet period (a writer may close a file twice, or reopen it to finish) and its size and
// modification time no longer change; then handed over by `settled`, once for each content:
// the same file reported again unchanged is not handed over a second time. Main thread only;
// a single timer, nothing blocks but a stat() per file.
class SettledFiles : public QObject {
    Q_OBJECT

public:
    explicit SettledFiles(std::chrono::milliseconds quietPeriod, QObject* parent = nullptr);

    // Something happened to the file: its quiet period starts over.
    void touch(const QString& path);
    // The file, or a folder with everything below it, went away: nothing of it is handed over.
    void forget(const QString& path);
    // True while the file waits out its quiet period.
    bool isWaiting(const QString& path) const { return m_waiting.contains(path); }

signals:
    void settled(const QStringList& paths);

private:
    // What tells one content of a file from the next.
    struct Stamp {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    struct Waiting {
        Stamp stamp;
        qint64 due = 0; // on m_clock, in milliseconds
    };

    static Stamp stampOf(const QString& path);
    void onDue();
    void schedule();

    std::chrono::milliseconds m_quietPeriod;
    QHash<QString, Waiting> m_waiting;
    QHash<QString, Stamp> m_handedOver;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace Reelprep
