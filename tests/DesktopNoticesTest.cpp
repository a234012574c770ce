// The desktop hears of runs over a real, private D-Bus session bus that the test starts: a
// notification when a run ends while the window is not the active one, progress on the
// launcher icon, and nothing breaks where no notification service runs.
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>
#include <optional>

using namespace Reelprep;

namespace {

const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");

// A notification service of the test's own: records each Notify call.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Notice> notices;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout) {
        Q_UNUSED(replacesId);
        Q_UNUSED(appIcon);
        Q_UNUSED(actions);
        Q_UNUSED(expireTimeout);
        notices.append({appName, summary, body, hints});
        return uint(notices.size());
    }
};

// Records the launcher signals that reach the bus.
class LauncherWatch : public QObject {
    Q_OBJECT

public:
    QStringList uris;
    QList<QVariantMap> updates;

public slots:
    void onUpdate(const QDBusMessage& message) {
        uris << message.arguments().value(0).toString();
        updates << qdbus_cast<QVariantMap>(message.arguments().value(1));
    }
};

} // namespace

class DesktopNoticesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void notifiesWhenARunEndsUnseen();
    void staysQuietWhileTheWindowIsActive();
    void runsOnWithoutANotificationService();

private:
    // Runs one real clip through the window to its end message.
    void runOneClip();

    QProcess m_bus;
    std::optional<QDBusConnection> m_testSide;
    NotificationServer m_server;
    LauncherWatch m_launcher;
    std::optional<WindowFixture> m_ui;
};

// The window's side finds the bus through the environment, read at its first use.
void DesktopNoticesTest::initTestCase() {
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address")});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon (package dbus) is needed");
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 30000);
    const QByteArray address = m_bus.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    m_testSide = QDBusConnection::connectToBus(QString::fromLatin1(address), "test side");
    QVERIFY(m_testSide->isConnected());
    QVERIFY(m_testSide->connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update",
                                &m_launcher, SLOT(onUpdate(QDBusMessage))));
}

void DesktopNoticesTest::cleanupTestCase() {
    QDBusConnection::disconnectFromBus("test side");
    m_bus.kill();
    m_bus.waitForFinished();
}

void DesktopNoticesTest::init() {
    QVERIFY(m_testSide->registerObject("/org/freedesktop/Notifications", &m_server,
                                       QDBusConnection::ExportAllSlots));
    QVERIFY(m_testSide->registerService(NotificationsService));
    m_server.notices.clear();
    m_launcher.updates.clear();
    m_launcher.uris.clear();
    m_ui.emplace();
    QVERIFY(m_ui->show());
}

void DesktopNoticesTest::cleanup() {
    m_ui.reset();
    m_testSide->unregisterService(NotificationsService);
    m_testSide->unregisterObject("/org/freedesktop/Notifications");
}

void DesktopNoticesTest::runOneClip() {
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("a.mp4")));
    m_ui->addFolder(m_ui->root.path());
    m_ui->clickRow(0);
    m_ui->runToEndMessage();
}

void DesktopNoticesTest::notifiesWhenARunEndsUnseen() {
    QWidget elsewhere; // the user has gone to another window
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    elsewhere.activateWindow();
    QTRY_VERIFY(!m_ui->window().isActiveWindow());

    runOneClip();

    QTRY_COMPARE_WITH_TIMEOUT(m_server.notices.size(), 1, 30000);
    const NotificationServer::Notice& notice = m_server.notices.first();
    QCOMPARE(notice.appName, QString("Reelprep"));
    QCOMPARE(notice.body, m_ui->dialogs.messages.first().text);
    QCOMPARE(notice.hints.value("desktop-entry").toString(), QString("reelprep"));
    // The launcher's bar went from shown to full to hidden, for this program only.
    QTRY_VERIFY_WITH_TIMEOUT(!m_launcher.updates.isEmpty() &&
                                 !m_launcher.updates.last().value("progress-visible").toBool(),
                             30000);
    QCOMPARE(m_launcher.uris.first(), QString("application://reelprep.desktop"));
    QCOMPARE(m_launcher.uris.count(m_launcher.uris.first()), m_launcher.uris.size());
    QVERIFY(m_launcher.updates.first().value("progress-visible").toBool());
    double last = -1;
    for (const QVariantMap& update : std::as_const(m_launcher.updates)) {
        if (update.value("progress-visible").toBool()) {
            QVERIFY(update.value("progress").toDouble() >= last);
            last = update.value("progress").toDouble();
        }
    }
    QCOMPARE(last, 1.0);
}

void DesktopNoticesTest::staysQuietWhileTheWindowIsActive() {
    m_ui->window().activateWindow();
    QTRY_VERIFY(m_ui->window().isActiveWindow());

    runOneClip();

    QTRY_VERIFY_WITH_TIMEOUT(!m_launcher.updates.isEmpty() &&
                                 !m_launcher.updates.last().value("progress-visible").toBool(),
                             30000);
    QVERIFY(m_server.notices.isEmpty());
}

void DesktopNoticesTest::runsOnWithoutANotificationService() {
    m_testSide->unregisterService(NotificationsService);
    QTRY_VERIFY(!m_testSide->interface()->isServiceRegistered(NotificationsService));

    runOneClip();

    QCOMPARE(m_ui->dialogs.messages.first().text, QString("Conversions are done!"));
    QVERIFY(m_server.notices.isEmpty());
}

QTEST_MAIN(DesktopNoticesTest)
#include "DesktopNoticesTest.moc"
