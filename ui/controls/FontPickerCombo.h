#pragma once

#include <QColor>
#include <QComboBox>
#include <QPixmap>

#include <string>
#include <vector>

class UiTheme;

// A drop-down list of the installed fonts: each entry shows its name and a
// sample in its own font, behind a mark for TrueType and for signed fonts.
class CFontPickerCombo : public QComboBox {
public:
    // The font-type bits kept as each entry's data.
    static constexpr int kTrueType = 0x04;
    static constexpr int kSigned = 0x10;
    enum Style { OwnFont = 0, NameOnly = 1, NameThenSample = 2, SampleThenName = 3, SampleOnly = 4 };

    explicit CFontPickerCombo(const UiTheme& theme, QWidget* parent = nullptr);

    // Mode 0 lists every family, 1 only TrueType and signed ones; selects
    // currentFace when a name equals it exactly, else the first entry.
    void Init(int mode, const std::string& currentFace);
    // Adds one family with its type bits, as Init does for each.
    void AddFont(const QString& face, int type);
    // Empty when nothing is selected.
    std::string GetSelectedFace() const;
    // The type bits of a family: TrueType for outline font files, signed
    // when the file carries a signature table.
    static int FontType(const std::string& face);

    void SetStyle(int style) { m_style = style; }
    int GetStyle() const { return m_style; }
    const QString& GetSampleText() const { return m_sample; }
    QColor GetSampleColor() const { return m_sampleColour; }
    int GetWidestName() const { return m_widestName; }
    int GetWidestSample() const { return m_widestSample; }
    const QPixmap& GetMark(int type) const;
    // Measures an entry as the list does, widening the columns.
    QSize MeasureItem(int index);
    // The entry's font: the family at the picker's pixel height.
    QFont EntryFont(const QString& face) const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_sample = QStringLiteral("AaBbCcDdEe");
    QColor m_sampleColour;
    int m_style = NameThenSample;
    int m_fontHeight = 16;
    int m_mode = 0;
    QPixmap m_trueTypeMark;
    QPixmap m_signedMark;
    int m_widestName = 0;
    int m_widestSample = 0;
    std::vector<std::string> m_faces;
};
