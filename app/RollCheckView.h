#pragma once

#include "RollVerification.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <list>
#include <memory>
#include <thread>

namespace Reelprep {

class CheckListBox;

// An offloaded roll added to the file list, read again against its manifest off the window's
// thread, as --verify-offload reads it but writing nothing (the roll is an input): each row of a
// file of the roll gets a note in its tooltip (verified, changed since the offload, or not in
// the manifest) and the log the roll's lines. Window's thread only; destroying it ends the
// reads under way after the file each is on, and waits for them.
class RollCheckView : public QObject {
    Q_OBJECT

public:
    explicit RollCheckView(CheckListBox* list, QObject* parent = nullptr);
    ~RollCheckView() override;
    RollCheckView(const RollCheckView&) = delete;
    RollCheckView& operator=(const RollCheckView&) = delete;

    // Starts reading `folder` again when it is a sealed roll; false, and nothing started, when
    // it is none.
    bool check(const QString& folder);
    // Notes the rows of every roll read so far that have no note yet: rows listed after their
    // roll was read get theirs too.
    void annotateRows();
    bool isBusy() const { return m_running > 0; }

    // The role under which a row keeps its roll's note.
    static constexpr int RollNoteRole = Qt::UserRole + 16;

signals:
    // What the log shows of a roll: the count first, then a line per file not as sealed.
    void checked(const QStringList& logLines);

private:
    void onChecked(const QString& folder, const RollVerification::Report& report);
    static QString noteFor(const QString& path, const RollVerification::Report& report);

    CheckListBox* m_list;
    QHash<QString, RollVerification::Report> m_reports; // by roll folder
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
    std::list<std::thread> m_reads;
    int m_running = 0;
};

} // namespace Reelprep
