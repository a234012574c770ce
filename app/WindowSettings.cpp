#include "WindowSettings.h"

#include "SettingsValue.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <optional>

namespace Reelprep {

namespace {

const QString GeometryKey = QStringLiteral("window/geometry");
const QString LastFolderKey = QStringLiteral("window/lastFolder");

// Drop-down lists are remembered by the selected item, not their text, which may be typed
// over.
QMetaProperty rememberedProperty(const QWidget* control) {
    const QMetaObject* meta = control->metaObject();
    if (qobject_cast<const QComboBox*>(control) != nullptr) {
        return meta->property(meta->indexOfProperty("currentIndex"));
    }
    return meta->userProperty();
}

// A list whose items carry ids (the output formats) is stored by the id, so that a list that
// gains or reorders items still reads its choice; the earlier versions stored the position.
QVariant storedValue(const QWidget* control) {
    const auto* list = qobject_cast<const QComboBox*>(control);
    if (list != nullptr && list->currentData().isValid()) {
        return list->currentData();
    }
    return rememberedProperty(control).read(control);
}

// The stored id as the list's position; a stored position (a number) stays as it is.
QVariant asPosition(const QWidget* control, const QVariant& stored) {
    const auto* list = qobject_cast<const QComboBox*>(control);
    if (list == nullptr || stored.metaType() != QMetaType::fromType<QString>()) {
        return stored;
    }
    const int position = list->findData(stored);
    return position >= 0 ? QVariant(position) : stored;
}

// A list takes only one of its items.
bool takesValue(const QWidget* control, const QVariant& value) {
    if (const auto* list = qobject_cast<const QComboBox*>(control)) {
        return value.toInt() >= 0 && value.toInt() < list->count();
    }
    return true;
}

} // namespace

WindowSettings::WindowSettings(std::unique_ptr<QSettings> store) : m_store(std::move(store)) {
    if (storeIsReadable()) {
        m_lastFolder = m_store->value(LastFolderKey).toString();
    }
}

WindowSettings::~WindowSettings() = default;

std::unique_ptr<QSettings> WindowSettings::userStore() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("reelprep"), QStringLiteral("reelprep"));
}

void WindowSettings::remember(QWidget* control, const QString& key) {
    m_controls.append({control, key});
}

// A file that could not be read or parsed as a whole is not trusted in part.
bool WindowSettings::storeIsReadable() const {
    return m_store->status() == QSettings::NoError;
}

void WindowSettings::restore(QWidget* window) {
    if (!storeIsReadable()) {
        return;
    }
    for (const Remembered& remembered : std::as_const(m_controls)) {
        restoreControl(remembered);
    }
    const QVariant geometry = m_store->value(GeometryKey);
    if (geometry.metaType() == QMetaType::fromType<QByteArray>()) {
        window->restoreGeometry(geometry.toByteArray()); // refuses what it cannot use
    }
}

// The control is set back to its default when it would not take the value as it is (a spin
// box clamps, a list has no such item).
void WindowSettings::restoreControl(const Remembered& remembered) const {
    const QMetaProperty property = rememberedProperty(remembered.control);
    const std::optional<QVariant> value = strictlyConverted(
        asPosition(remembered.control, m_store->value(remembered.key)), property.metaType());
    if (!value || !takesValue(remembered.control, *value)) {
        return;
    }
    const QVariant before = property.read(remembered.control);
    property.write(remembered.control, *value);
    if (property.read(remembered.control) != *value) {
        property.write(remembered.control, before);
    }
}

void WindowSettings::save(const QWidget* window) {
    for (const Remembered& remembered : std::as_const(m_controls)) {
        m_store->setValue(remembered.key, storedValue(remembered.control));
    }
    m_store->setValue(GeometryKey, window->saveGeometry());
    m_store->setValue(LastFolderKey, m_lastFolder);
    m_store->sync();
}

QString WindowSettings::dialogStartFolder() const {
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir()) {
        return m_lastFolder;
    }
    QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir()) {
        return videos;
    }
    return QDir::homePath();
}

} // namespace Reelprep
