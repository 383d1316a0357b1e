/*
 * Edits a copy of a watermark font beside a live sample of it. Picked colours go into m_font at
 * once and the swatches are painted from there. Face, size, weight and styles stay in the
 * controls, from which UpdatePreview builds the sample, until OnOk copies them into m_font. The
 * caller is meant to fetch the font only after IDOK, so cancelling also drops the picked colours.
 */
#include "imaging/windows/WatermarkFontDlg.h"

#include "core/text/StringIds.h"
#include "imaging/windows/WatermarkPickers.h"
#include "imaging/windows/WatermarkTemplates.h"
#include "ui/controls/BmpButtonWnd.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/FontPickerCombo.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/UiTheme.h"

#include <QAbstractButton>
#include <QLabel>

#include <cmath>

namespace {

constexpr int kPreviewGroup = 4085;
constexpr int kFace = 1001;
constexpr int kFontPreview = 12394;
constexpr int kSize = 12217;
constexpr int kSizeLabel = 12435;
constexpr int kWeight = 12218;
constexpr int kStrikeOut = 12202;
constexpr int kUnderline = 12203;
constexpr int kItalic = 12204;
constexpr int kSoften = 12231;
constexpr int kTextColorStatic = 12227;
constexpr int kOutlineColorStatic = 12393;

// A swatch picture: the colour (0x00BBGGRR) inside a dark line.
Bitmap32 SwatchBitmap(std::uint32_t colour, int width, int height)
{
    Bitmap32 swatch;
    // A width or height of zero is raised to one pixel. If Create fails, the bitmap goes back
    // without any pixels written.
    if (!swatch.Create(std::max(1, width), std::max(1, height)))
        return swatch;
    for (int y = 0; y < swatch.Height(); ++y)
        for (int x = 0; x < swatch.Width(); ++x) {
            const bool edge = x == 0 || y == 0 || x == swatch.Width() - 1 || y == swatch.Height() - 1;
            std::uint8_t* p = swatch.Pixel(x, y);
            // The bytes go out as blue, green, red and alpha, while the colour holds red in its
            // lowest byte. 0x000080FF is thus written as 00 80 FF, followed by a full alpha of FF.
            p[0] = edge ? 0x40 : static_cast<std::uint8_t>((colour >> 16) & 0xFF);
            p[1] = edge ? 0x40 : static_cast<std::uint8_t>((colour >> 8) & 0xFF);
            p[2] = edge ? 0x40 : static_cast<std::uint8_t>(colour & 0xFF);
            p[3] = 0xFF;
        }
    return swatch;
}

} // namespace

CWatermarkFontDlg::CWatermarkFontDlg(const CWatermarkFont& font, QWidget* parent)
    : CVadroDlg(WatermarkTemplate(IDD_WATERMARK_FONT), parent), m_font(font)
{
    SetIdleUpdateUI(true);
    OnCommandId(IDOK, [this] { OnOk(); });
    OnCommandId(kStrikeOut, [this] { UpdatePreview(); });
    OnCommandId(kUnderline, [this] { UpdatePreview(); });
    OnCommandId(kItalic, [this] { UpdatePreview(); });
    // Softened edges do not show in the sample, so this box needs no preview update; OnOk reads
    // its state.
    OnUpdateCommandId(kSoften, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommandId(kTextColorCommand, [this] { PickColor(kTextColorCommand); });
    OnCommandId(kOutlineColorCommand, [this] { PickColor(kOutlineColorCommand); });
}

// The preview and OnOk cast the face item to CFontPickerCombo and use the sliders without a null
// test, so they depend on the types made here.
QWidget* CWatermarkFontDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    switch (item.id) {
    case kPreviewGroup:
        return MakeGroupFrame(QString::fromStdString(item.text));
    case kFace:
        return new CFontPickerCombo(Theme());
    case kSize:
    case kWeight:
        return item.id == kSize ? MakeWatermarkSlider(Theme(), 1, 100, 10) : MakeWatermarkSlider(Theme(), 100, 900, 80);
    default:
        return CVadroDlg::CreateDlgItem(item);
    }
}

QSlider* CWatermarkFontDlg::Slider(int id) const
{
    return qobject_cast<QSlider*>(GetDlgItem(*this, id));
}

bool CWatermarkFontDlg::IsChecked(int id) const
{
    const auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(*this, id));
    return box != nullptr && box->isChecked();
}

// Fills the controls from m_font and connects their signals afterwards, so the sample is built
// once at the end and not after each value.
bool CWatermarkFontDlg::OnInitDialog()
{
    SetBannerText(windowTitle());
    CVadroDlg::OnInitDialog();
    static_cast<QLabel*>(GetDlgItem(*this, kFontPreview))->setText(LoadResourceText(IDS_WM_FONT_SAMPLE));
    static_cast<QLabel*>(GetDlgItem(*this, kFontPreview))->setAlignment(Qt::AlignCenter);
    auto* face = static_cast<CFontPickerCombo*>(GetDlgItem(*this, kFace));
    face->Init(0, m_font.GetFaceName());
    Slider(kSize)->setValue(PercentPosition(m_font.GetTextSize()));
    Slider(kWeight)->setValue(m_font.GetWeight());
    const auto check = [this](int id, bool on) {
        if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(*this, id)))
            box->setChecked(on);
    };
    check(kStrikeOut, m_font.GetStrikeOut() != 0);
    check(kUnderline, m_font.GetUnderline() != 0);
    check(kItalic, m_font.GetItalic() != 0);
    check(kSoften, m_font.GetSoftenEdges() != 0);
    const QColor background = Theme().GetColor(22);
    // The two statics only mark the places of the swatches. Each is hidden, and a button that
    // carries the colour command's id takes over its rectangle.
    for (const auto& [statik, command] : {std::pair{kTextColorStatic, kTextColorCommand},
                                          std::pair{kOutlineColorStatic, kOutlineColorCommand}}) {
        auto* swatch = new CBmpButtonWnd(Theme(), background, this);
        swatch->setGeometry(GetDlgItemRect(statik));
        HideDlgItem(statik);
        SetDlgCtrlID(*swatch, command);
        // The click goes through OnCommand, so it reaches the handler registered in the
        // constructor. The id is copied by name because C++17 lambdas cannot capture a structured
        // binding directly.
        connect(swatch, &CBmpButtonWnd::Clicked, this, [this, id = command] { (void)OnCommand(id); });
        (command == kTextColorCommand ? m_textSwatch : m_outlineSwatch) = swatch;
        swatch->show();
    }
    // Must follow the loop, since it uses both swatch pointers and draws each picture at its
    // button's size.
    PaintSwatches();
    connect(face, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    connect(Slider(kSize), &QSlider::valueChanged, this, [this] { UpdatePreview(); });
    connect(Slider(kWeight), &QSlider::valueChanged, this, [this] { UpdatePreview(); });
    UpdatePreview();
    return true;
}

void CWatermarkFontDlg::PaintSwatches()
{
    for (CBmpButtonWnd* swatch : {m_textSwatch, m_outlineSwatch}) {
        const std::uint32_t colour = swatch == m_textSwatch ? m_font.GetColor() : m_font.GetOutlineColor();
        const Bitmap32 picture = SwatchBitmap(colour, swatch->width(), swatch->height());
        // The old pictures are removed before the new colour is added. One picture serves each
        // button state, so the colour looks the same in all of them.
        swatch->ClearImages();
        for (int state = 0; state < CBmpButtonWnd::kStateCount; ++state)
            (void)swatch->AddStateImage(state, picture);
        swatch->Refresh();
    }
}

// Takes its values from the controls and not from m_font, which has none of the changes made to
// them until OnOk.
void CWatermarkFontDlg::UpdatePreview()
{
    auto* preview = static_cast<QLabel*>(GetDlgItem(*this, kFontPreview));
    const int size = Slider(kSize)->value();
    // Points: the slider's share of the preview's height, in tenths as a
    // font request takes them.
    const int tenths = static_cast<int>(size * 0.01 * preview->height()) * 10;
    QFont sample(QString::fromStdString(
        CWatermarkFont::RequestFace(static_cast<CFontPickerCombo*>(GetDlgItem(*this, kFace))->GetSelectedFace())));
    // The size was cut to whole points above: 50 percent of a preview 75 high is 37.5, so 370
    // tenths and 37 points. At 1 percent the cut leaves 0, which is raised to 1 because Qt needs a
    // size above zero.
    sample.setPointSizeF(std::max(1.0, tenths / 10.0));
    sample.setWeight(static_cast<QFont::Weight>(std::clamp(Slider(kWeight)->value(), 1, 1000)));
    sample.setItalic(IsChecked(kItalic));
    sample.setStrikeOut(IsChecked(kStrikeOut));
    sample.setUnderline(IsChecked(kUnderline));
    sample.setStyleStrategy(QFont::PreferAntialias);
    preview->setFont(sample);
    // The label gives the slider's percentage and not the point size worked out for the sample.
    QString label = LoadResourceText(IDS_WM_FONT_HEIGHT);
    label.replace(QStringLiteral("%d"), QString::number(size));
    label.replace(QStringLiteral("%%"), QStringLiteral("%"));
    static_cast<QLabel*>(GetDlgItem(*this, kSizeLabel))->setText(label);
}

void CWatermarkFontDlg::PickColor(int command)
{
    const bool text = command == kTextColorCommand;
    std::uint32_t colour = 0;
    // A cancelled picker leaves both colours and the swatches as they were.
    if (!GetWatermarkPickers().PickColor(this, text ? m_font.GetColor() : m_font.GetOutlineColor(), &colour))
        return;
    if (text)
        m_font.SetColor(colour);
    else
        m_font.SetOutlineColor(colour);
    // The setters may move the other colour too.
    PaintSwatches();
}

void CWatermarkFontDlg::OnOk()
{
    // The font stores its size as a fraction, so position 29 becomes 0.29; OnInitDialog made the
    // opposite conversion with PercentPosition. The colours are not copied here, as PickColor has
    // already stored them.
    m_font.SetTextSize(Slider(kSize)->value() / 100.0);
    m_font.SetWeight(Slider(kWeight)->value());
    m_font.SetItalic(IsChecked(kItalic) ? 1 : 0);
    m_font.SetStrikeOut(IsChecked(kStrikeOut) ? 1 : 0);
    m_font.SetUnderline(IsChecked(kUnderline) ? 1 : 0);
    m_font.SetSoftenEdges(IsChecked(kSoften) ? 1 : 0);
    m_font.SetFaceName(static_cast<CFontPickerCombo*>(GetDlgItem(*this, kFace))->GetSelectedFace());
    done(IDOK);
}
