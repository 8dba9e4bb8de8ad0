#pragma once

#include <QComboBox>

namespace vdx {

class Prompts;

/// A list of the standard colours with a swatch each, and at its end "Другой..." for any other
/// colour, chosen in the colour dialog. Colours are held as the settings hold them: red in the
/// lowest byte, green in the next, blue in the third.
class ColourBox : public QComboBox {
    Q_OBJECT
public:
    ColourBox(Prompts& prompts, QWidget* parent = nullptr);

    int colour() const;
    /// Selects the colour, adding it before "Другой..." when it is not in the list.
    void setColour(int colour);

signals:
    /// The user picked a colour.
    void colourChosen(int colour);

private:
    void picked(int index);
    int addColour(int colour, const QString& name);

    Prompts& m_prompts;
    int m_last = 0;
};

} // namespace vdx
