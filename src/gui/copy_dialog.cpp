/*
 * Shows the copy-to-clipboard choices: five check boxes and a group of size units, filled from
 * saved CopyOptions and read back as ReportOptions. The unit group is enabled only while "Выбрать
 * формат" is checked, yet options() reads its choice even while it is disabled.
 */
#include "copy_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vdx {

namespace {

// Adds a named check box to the layout, which parents it to the layout's widget.
QCheckBox* addBox(QVBoxLayout* layout, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

} // namespace

CopyDialog::CopyDialog(const Settings::CopyOptions& defaults, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Копирование в буфер обмена..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* data = new QGroupBox(QStringLiteral("Копировать данные"));
    auto* dataLayout = new QVBoxLayout(data);
    cbSRC = addBox(dataLayout, "cbSRC", QStringLiteral("Источника"));
    cbDST = addBox(dataLayout, "cbDST", QStringLiteral("Назначения"));
    cbTotal = addBox(dataLayout, "cbTotal", QStringLiteral("Итоговые"));
    cbOnlySel = addBox(dataLayout, "cbOnlySel", QStringLiteral("Только выделенные"));
    cbFormat = addBox(dataLayout, "cbFormat", QStringLiteral("Выбрать формат"));

    rgFS = new QGroupBox(QStringLiteral("Суммы в"));
    rgFS->setObjectName(QStringLiteral("rgFS"));
    auto* unitLayout = new QVBoxLayout(rgFS);
    m_units = new QButtonGroup(this);
    const struct {
        const char* name;
        const char* caption;
        SizeUnit unit;
    } units[] = {{"rgFSBytes", "байтах", SizeUnit::Bytes},
                 {"rgFSKiloBytes", "кбайтах", SizeUnit::KiloBytes},
                 {"rgFSMegaBytes", "Мбайтах", SizeUnit::MegaBytes}};
    for (const auto& u : units) {
        auto* radio = new QRadioButton(QString::fromUtf8(u.caption));
        radio->setObjectName(QString::fromLatin1(u.name));
        // The button id is the unit's integer value, which options() turns back into a unit
        // through sizeUnitFromIndex.
        m_units->addButton(radio, int(u.unit));
        unitLayout->addWidget(radio);
    }
    unitLayout->addStretch();
    // CopyOptions carry no unit, so every dialog opens with bytes checked; the exclusive group
    // then keeps one unit checked, and checkedId() is never −1.
    m_units->button(int(SizeUnit::Bytes))->setChecked(true);

    sbOk = new QPushButton(QStringLiteral("ОК"));
    sbOk->setObjectName(QStringLiteral("sbOk"));
    sbOk->setDefault(true);
    connect(sbOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* choices = new QHBoxLayout;
    choices->addWidget(data);
    choices->addWidget(rgFS);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sbOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // From here on the group follows the format box; setCopyOptions still sets it once more
    // itself.
    connect(cbFormat, &QCheckBox::toggled, rgFS, &QWidget::setEnabled);
    // Called last, once every control exists and the format connection is in place.
    setCopyOptions(defaults);
}

void CopyDialog::setCopyOptions(const Settings::CopyOptions& options) {
    cbSRC->setChecked(options.SRC);
    cbDST->setChecked(options.DST);
    cbTotal->setChecked(options.Total);
    cbOnlySel->setChecked(options.OnlySel);
    cbFormat->setChecked(options.Format);
    // Set directly because toggled fires only on a change: with Format false the box stays
    // unchecked, no signal comes, and the group would stay enabled.
    rgFS->setEnabled(options.Format);
}

ReportOptions CopyDialog::options() const {
    ReportOptions o;
    o.sources = cbSRC->isChecked();
    o.destinations = cbDST->isChecked();
    o.total = cbTotal->isChecked();
    o.onlySelected = cbOnlySel->isChecked();
    o.chooseFormat = cbFormat->isChecked();
    o.unit = sizeUnitFromIndex(m_units->checkedId());
    return o;
}

} // namespace vdx
