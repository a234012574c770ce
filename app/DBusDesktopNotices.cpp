#include "DBusDesktopNotices.h"

#include "engine/JobRunner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace Reelprep {

namespace {

const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString LauncherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
// Any path of ours will do: listeners match the signal by its interface and the app's URI.
const QString LauncherPath = QStringLiteral("/org/reelprep/Reelprep/LauncherEntry");
constexpr int ExpireAsTheServerLikes = -1;
constexpr uchar NormalUrgency = 1;
constexpr uchar CriticalUrgency = 2;

} // namespace

DBusDesktopNotices::DBusDesktopNotices(QString desktopEntry)
    : m_desktopEntry(std::move(desktopEntry)) {}

void DBusDesktopNotices::notifyRunEnded(const QString& text, bool succeeded) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        NotificationsService, NotificationsPath, NotificationsService, QStringLiteral("Notify"));
    const QVariantMap hints = {
        {QStringLiteral("desktop-entry"), m_desktopEntry},
        {QStringLiteral("urgency"),
         QVariant::fromValue(succeeded ? NormalUrgency : CriticalUrgency)},
    };
    call << QStringLiteral("Reelprep") << uint(0) << m_desktopEntry << QStringLiteral("Reelprep")
         << text << QStringList() << hints << ExpireAsTheServerLikes;
    // The id it answers with is of no use here; no reply is awaited.
    call.setAutoStartService(true);
    QDBusConnection::sessionBus().send(call);
}

void DBusDesktopNotices::showProgress(double fraction) {
    const int percent = JobRunner::wholePercent(fraction);
    if (percent != m_shownPercent) {
        m_shownPercent = percent;
        sendLauncherUpdate(percent / 100.0, true);
    }
}

void DBusDesktopNotices::hideProgress() {
    m_shownPercent = -1;
    sendLauncherUpdate(0.0, false);
}

void DBusDesktopNotices::sendLauncherUpdate(double fraction, bool visible) {
    QDBusMessage update =
        QDBusMessage::createSignal(LauncherPath, LauncherInterface, QStringLiteral("Update"));
    const QVariantMap properties = {
        {QStringLiteral("progress"), fraction},
        {QStringLiteral("progress-visible"), visible},
    };
    update << QStringLiteral("application://%1.desktop").arg(m_desktopEntry) << properties;
    QDBusConnection::sessionBus().send(update);
}

} // namespace Reelprep
