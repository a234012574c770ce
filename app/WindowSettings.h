#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <memory>

class QWidget;

namespace Reelprep {

// What the window remembers between sessions: the controls it is told to remember, the last
// folder and the window's size and position, in a QSettings store. A store that is missing,
// unreadable or garbled, and any value in it that is not of the control's kind or that the
// control would not take as it is, leave the control at its default. Window's thread only.
class WindowSettings {
public:
    explicit WindowSettings(std::unique_ptr<QSettings> store);
    ~WindowSettings();
    WindowSettings(const WindowSettings&) = delete;
    WindowSettings& operator=(const WindowSettings&) = delete;

    // The user's own store: reelprep/reelprep.conf in the XDG config folder
    // ($XDG_CONFIG_HOME, else ~/.config).
    static std::unique_ptr<QSettings> userStore();

    // Remembers `control` under `key`: its user property (a check box's check mark, a line
    // edit's text, a spin box's value), or for a drop-down list the selected item (its data,
    // where the items carry some, else its position). Register before restore().
    void remember(QWidget* control, const QString& key);
    // Sets the registered controls and the window's geometry from the store.
    void restore(QWidget* window);
    // Writes the registered controls, the window's geometry and the last folder to the store.
    void save(const QWidget* window);

    void setLastFolder(const QString& folder) { m_lastFolder = folder; }
    // Where the folder dialog opens: the last folder while it exists, else the user's Videos
    // folder, else the home folder.
    QString dialogStartFolder() const;

private:
    struct Remembered {
        QWidget* control;
        QString key;
    };

    void restoreControl(const Remembered& remembered) const;
    bool storeIsReadable() const;

    std::unique_ptr<QSettings> m_store;
    QList<Remembered> m_controls;
    QString m_lastFolder;
};

} // namespace Reelprep
