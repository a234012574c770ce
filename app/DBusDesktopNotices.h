#pragma once

#include "DesktopNotices.h"

namespace Reelprep {

// DesktopNotices over the session D-Bus: notifications through the freedesktop notification
// service (org.freedesktop.Notifications), launcher progress as the
// com.canonical.Unity.LauncherEntry signal that docks and KDE's task manager read. Messages
// are sent without waiting for a reply; with no session bus or no service, they go nowhere.
class DBusDesktopNotices : public DesktopNotices {
public:
    // `desktopEntry`: the installed desktop file's name without ".desktop".
    explicit DBusDesktopNotices(QString desktopEntry);

    void notifyRunEnded(const QString& text, bool succeeded) override;
    void showProgress(double fraction) override;
    void hideProgress() override;

private:
    void sendLauncherUpdate(double fraction, bool visible);

    QString m_desktopEntry;
    int m_shownPercent = -1; // the launcher is told only when the whole percent changes
};

} // namespace Reelprep
