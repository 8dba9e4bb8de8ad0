/*
 * Builds the chart options page and writes each control's change straight into the shared
 * settings, then announces it through a signal. The font and show-values handlers do nothing while
 * load fills the controls, through m_loading, so loading neither writes back nor emits. emitFont
 * reads the family and size from the settings, not from the controls, and adds 3 to the size to
 * give the pixel height.
 */
#include "chart_page.h"

#include "colour_box.h"
#include "config/settings.h"
#include "options_context.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vdx {

ChartPage::ChartPage(OptionsContext& context, QWidget* parent) : QWidget(parent), m_ctx(context) {
    setObjectName(QStringLiteral("pageChart"));
    clbRecv = new ColourBox(context.prompts, this);
    clbRecv->setObjectName(QStringLiteral("clbRecv"));
    clbSend = new ColourBox(context.prompts, this);
    clbSend->setObjectName(QStringLiteral("clbSend"));
    // The colour handlers need no m_loading check, because ColourBox emits colourChosen only from
    // a user activation, never from setColour.
    connect(clbRecv, &ColourBox::colourChosen, this, [this](int colour) {
        m_ctx.settings.GrafColorRecv = colour;
        emit coloursChanged();
    });
    connect(clbSend, &ColourBox::colourChosen, this, [this](int colour) {
        m_ctx.settings.GrafColorSend = colour;
        emit coloursChanged();
    });

    auto* font = new QGroupBox(QStringLiteral("Шрифт"), this);
    TrendFontName = new QFontComboBox(font);
    TrendFontName->setObjectName(QStringLiteral("TrendFontName"));
    seTrendFontH = new QSpinBox(font);
    seTrendFontH->setObjectName(QStringLiteral("seTrendFontH"));
    // Sizes 5 to 12 give pixel heights of 8 to 15; during load the spin box clamps a stored size
    // outside this range, and the clamped value is not written back.
    seTrendFontH->setRange(5, 12);
    connect(TrendFontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (m_loading) return;
        m_ctx.settings.GrafFontName = f.family().toStdString();
        emitFont();
    });
    connect(seTrendFontH, &QSpinBox::valueChanged, this, [this](int size) {
        if (m_loading) return;
        m_ctx.settings.GrafFontSize = size;
        emitFont();
    });
    auto* fontForm = new QFormLayout(font);
    fontForm->addRow(QStringLiteral("Название"), TrendFontName);
    fontForm->addRow(QStringLiteral("Размер"), seTrendFontH);

    cbVal = new QCheckBox(QStringLiteral("Отображать значения"), this);
    cbVal->setObjectName(QStringLiteral("cbVal"));
    connect(cbVal, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading) return;
        m_ctx.settings.GrafShowValue = on;
        emit showValuesChanged(on);
    });

    auto* colours = new QFormLayout;
    colours->addRow(QStringLiteral("Принято"), clbRecv);
    colours->addRow(QStringLiteral("Послано"), clbSend);
    auto* column = new QVBoxLayout(this);
    column->addLayout(colours);
    column->addWidget(font);
    column->addWidget(cbVal);
    column->addStretch(1);
}

void ChartPage::load() {
    // Each setter below can fire its control's change signal; the flag keeps those from rewriting
    // the settings or emitting.
    m_loading = true;
    clbRecv->setColour(m_ctx.settings.GrafColorRecv);
    clbSend->setColour(m_ctx.settings.GrafColorSend);
    // The font box may show a close family when the stored one is missing, but the stored name
    // stays in the settings because the handler is skipped.
    TrendFontName->setCurrentFont(QFont(QString::fromStdString(m_ctx.settings.GrafFontName)));
    seTrendFontH->setValue(m_ctx.settings.GrafFontSize);
    cbVal->setChecked(m_ctx.settings.GrafShowValue);
    m_loading = false;
}

void ChartPage::emitFont() {
    // For example, a stored size of 9 gives a pixel height of 12.
    emit fontChanged(QString::fromStdString(m_ctx.settings.GrafFontName), m_ctx.settings.GrafFontSize + 3);
}

} // namespace vdx
