#pragma once

#include <QString>

namespace Reelprep {

// What a run tells the desktop beyond the window: a notice when it ends unseen, and its
// progress on the launcher icon. Calls return at once and never fail: where the desktop offers
// neither, nothing happens. Window's thread only.
class DesktopNotices {
public:
    virtual ~DesktopNotices() = default;

    // A desktop notification saying how the run ended (`text`, the end message);
    // `succeeded` is false when anything went wrong.
    virtual void notifyRunEnded(const QString& text, bool succeeded) = 0;
    // The run's progress on the launcher icon, from 0 to 1.
    virtual void showProgress(double fraction) = 0;
    // The launcher icon without progress again.
    virtual void hideProgress() = 0;
};

} // namespace Reelprep
