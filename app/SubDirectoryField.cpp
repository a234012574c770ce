#include "SubDirectoryField.h"

#include <QLineEdit>
#include <QPalette>

namespace Reelprep {

namespace {

const QColor MarkedBackground(255, 205, 205);

} // namespace

SubDirectoryField::SubDirectoryField(QLineEdit* field, QString what, QObject* parent)
    : QObject(parent), m_field(field), m_what(std::move(what)) {
    connect(m_field, &QLineEdit::textChanged, this, &SubDirectoryField::showValidity);
    showValidity();
}

SubDirectoryName SubDirectoryField::name() const {
    return SubDirectoryName::parse(m_field->text());
}

QString SubDirectoryField::problem() const {
    return name().problem(m_what);
}

void SubDirectoryField::showValidity() {
    const QString reason = problem();
    QPalette palette = m_field->parentWidget()->palette();
    if (!reason.isEmpty()) {
        palette.setColor(QPalette::Base, MarkedBackground);
    }
    m_field->setPalette(palette);
    m_field->setToolTip(reason);
}

} // namespace Reelprep
