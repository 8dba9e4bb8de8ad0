/*
 * Fills a combo box with swatches of sixteen standard colours followed by a "Другой..." item, and
 * keeps the last chosen colour in m_last. setColour selects a colour by its item data and inserts
 * a new item before the trailing one when the colour is absent. picked handles user activations:
 * it either takes the item's colour or asks Prompts for one in the colour dialog, then emits
 * colourChosen.
 */
#include "colour_box.h"

#include "config/settings.h"
#include "gui_text.h"
#include "prompts.h"

#include <QPainter>
#include <QPixmap>

namespace vdx {
namespace {

struct NamedColour {
    int value; // 0x00BBGGRR
    const char* name;
};

constexpr NamedColour kStandard[] = {
    {0x000000, "Черный"},      {0x000080, "Бордовый"},   {0x008000, "Зеленый"},      {0x008080, "Оливковый"},
    {0x800000, "Темно-синий"}, {0x800080, "Фиолетовый"}, {0x808000, "Сине-зеленый"}, {0x808080, "Серый"},
    {0xC0C0C0, "Серебряный"},  {0x0000FF, "Красный"},    {0x00FF00, "Лайм"},         {0x00FFFF, "Желтый"},
    {0xFF0000, "Синий"},       {0xFF00FF, "Пурпурный"},  {0xFFFF00, "Голубой"},      {0xFFFFFF, "Белый"},
};

// Marks the trailing item; no colour masked to 24 bits can equal -1.
constexpr int kOtherData = -1;

QIcon swatch(int colour) {
    // A 14 by 14 fill with a one-pixel black frame, drawn from 0 to 13 so it lies inside the
    // pixmap.
    QPixmap picture(14, 14);
    picture.fill(colourFromSetting(colour));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(picture);
}

} // namespace

ColourBox::ColourBox(Prompts& prompts, QWidget* parent) : QComboBox(parent), m_prompts(prompts) {
    for (const NamedColour& c : kStandard)
        addItem(swatch(c.value), QString::fromUtf8(c.name), c.value);
    addItem(QStringLiteral("Другой..."), kOtherData);
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &ColourBox::picked);
}

int ColourBox::colour() const {
    return m_last;
}

int ColourBox::addColour(int colour, const QString& name) {
    // count() - 1 is the index of "Другой...", so the new item takes its place and pushes it down;
    // with 17 items, at is 16.
    const int at = count() - 1; // before "Другой..."
    insertItem(at, swatch(colour), name, colour);
    return at;
}

void ColourBox::setColour(int colour) {
    // Only the low three bytes count; for example, 0x12FF0000 becomes 0xFF0000 and matches the
    // standard blue.
    m_last = colour & 0xFFFFFF;
    int at = findData(m_last);
    if (at < 0) at = addColour(m_last, QString::fromStdString(colourText(m_last)));
    setCurrentIndex(at);
}

void ColourBox::picked(int index) {
    if (itemData(index).toInt() == kOtherData) {
        const auto chosen = m_prompts.chooseColour(this, colourFromSetting(m_last));
        if (!chosen) {
            // Choosing "Другой..." left that item selected, so a cancelled dialog selects the
            // previous colour again and emits nothing.
            setColour(m_last);
            return;
        }
        // Packs the dialog's colour with red lowest; red 0x12, green 0x34 and blue 0x56 give
        // 0x563412.
        setColour(chosen->red() | (chosen->green() << 8) | (chosen->blue() << 16));
    } else {
        m_last = itemData(index).toInt();
    }
    emit colourChosen(m_last);
}

} // namespace vdx
