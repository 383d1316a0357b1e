/*
 * Edits one watermark definition through text, font, logo and placement controls. OnInitDialog
 * fills the controls from m_working and then connects their change signals; from there on the
 * controls hold the current state, and ReadDefinition rebuilds a whole record from them. Changes
 * to the text, the logo sizes and the sliders restart a delay timer, while combo boxes and pickers
 * are read at once. Both ways end in ReadControls, which refreshes the placement view. After
 * initialisation m_working stays as it is until OnOk replaces it.
 */
#include "imaging/windows/WatermarkEditorDlg.h"

#include "core/text/Guid.h"
#include "core/files/PathHelpers.h"
#include "core/text/StringIds.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkFilter.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/PreviewImageDlg.h"
#include "imaging/windows/WatermarkFontDlg.h"
#include "imaging/windows/WatermarkPickers.h"
#include "imaging/windows/WatermarkPreview.h"
#include "imaging/windows/WatermarkScaleView.h"
#include "imaging/windows/WatermarkTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/NumberEdit.h"
#include "ui/controls/PromptEdit.h"
#include "ui/controls/PromptTextEdit.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/WrapCheckBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr int kName = 12190;
constexpr int kText = 12180;
constexpr int kTextSize = 12217;
constexpr int kTextSizeLabel = 12435;
constexpr int kJustification = 12183;
constexpr int kSetFont = 12378;
constexpr int kOpacity = 4204;
constexpr int kOpacityLabel = 12437;
constexpr int kOrientation = 12226;
constexpr int kScaleToFit = 12202;
constexpr int kTile = 12411;
constexpr int kPreviewArea = 12224;
constexpr int kPreview = 12395;
// Shown in both size boxes when a logo has no size of its own. It is for display: with the default
// size box checked, ReadLogo stores 0 x 0 for a chosen logo.
constexpr int kLogoSize = 96;

// Items that CreateDlgItem builds as group frames, whatever kind the template gives them.
constexpr std::array<int, 6> kGroups = {4085, 4086, 4087, 12409, 4088, 4089};

// Slider positions are whole percents, rounded to the nearest so that a
// value read back from the slider is the value shown (0.29 is 29, not 28).
double FromPercent(int position)
{
    return position / 100.0;
}

// Orientations 2 and 4 are the quarter turns, with the text along the view's height; 1 and 3 leave
// it along the width.
bool IsStanding(std::int32_t orientation)
{
    return orientation == 2 || orientation == 4;
}

// Fills in a printf-style resource string by plain replacement. The number goes in first, then the
// doubled percent sign becomes a single one: "%d%%" with 29 gives "29%".
QString FormatPercent(unsigned id, int value)
{
    QString text = LoadResourceText(id);
    text.replace(QStringLiteral("%d"), QString::number(value));
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return text;
}

// A value that no item carries selects the first item, so the combo box does not end up without a
// selection. A justification of 12 would show, and later be read back as, the item with data 1.
void SelectByData(QComboBox* combo, int data)
{
    const int index = combo->findData(data);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

// The values follow the member order of LogoIds: path, choose, clear, transparent, defaultSize,
// width, height. ReadLogo tells left from right by the address of the object, so pass kLeft or
// kRight themselves and never a copy.
const CWatermarkEditorDlg::LogoIds CWatermarkEditorDlg::kLeft = {12184, 12178, 12222, 12194, 12187, 12188, 12189};
const CWatermarkEditorDlg::LogoIds CWatermarkEditorDlg::kRight = {12185, 12179, 12223, 12195, 12390, 12191, 12192};

// Registers the command and idle handlers; filling the controls is left to OnInitDialog. The clock
// is kept by reference and must outlive the dialog.
CWatermarkEditorDlg::CWatermarkEditorDlg(const WatermarkInfo& definition, QWidget* parent, Clock& clock)
    : CVadroDlg(WatermarkTemplate(IDD_WATERMARK_EDITOR), parent,
                definition.IsDefault() ? IDS_WM_CREATE_BANNER : IDS_WM_EDIT_BANNER, 0),
      m_working(definition), m_clock(clock)
{
    SetIdleUpdateUI(true);
    // The Qt timer merely polls. Whether the delay is over is decided by m_clock in CheckTimer, so
    // the delay follows the clock that was passed in and its end is noticed within about 20 ms.
    m_poll.setInterval(20);
    connect(&m_poll, &QTimer::timeout, this, [this] { CheckTimer(); });

    OnCommandId(kSetFont, [this] { SetFont(); });
    OnCommandId(kPreview, [this] { OnPreview(); });
    OnCommandId(IDOK, [this] { OnOk(); });
    OnCommandId(IDCANCEL, [this] {
        StopTimer();
        reject();
    });
    OnCommandId(kTile, [this] { ReadControls(); });
    // The lambdas copy the pointer, not the loop variable's address. It stays valid because kLeft
    // and kRight are static.
    for (const LogoIds* ids : {&kLeft, &kRight}) {
        OnCommandId(ids->choose, [this, ids] { ChooseLogo(*ids); });
        OnCommandId(ids->clear, [this, ids] { ClearLogo(*ids); });
        OnCommandId(ids->transparent, [this] { ReadControls(); });
        OnCommandId(ids->defaultSize, [this] {
            UpdateControls();
            ReadControls();
        });
        OnUpdateCommandId(ids->transparent, [this, ids](CCmdUI& ui) { ui.Enable(IsLogoChosen(*ids)); });
        OnUpdateCommandId(ids->defaultSize, [this, ids](CCmdUI& ui) { ui.Enable(IsLogoChosen(*ids)); });
    }
    // The scale-to-fit box has no handler of its own; it stays enabled.
    OnUpdateCommandId(kScaleToFit, [](CCmdUI& ui) { ui.Enable(true); });
    // The idle-time form of the rule in UpdateControls: a name, plus at least one logo or some
    // text. The call to UpdateControls also refreshes the width and height boxes, which have no
    // idle handler of their own.
    const auto canFinish = [this](CCmdUI& ui) {
        UpdateControls();
        ui.Enable(IsNameEntered() && (IsLogoChosen(kLeft) || IsLogoChosen(kRight) || IsTextEntered()));
    };
    OnUpdateCommandId(IDOK, canFinish);
    OnUpdateCommandId(kPreview, canFinish);
}

// Replaces template items by the classes the rest of the dialog works with. OnInitDialog and the
// Read methods use static_cast on several of them, so a type changed here must be changed there as
// well.
QWidget* CWatermarkEditorDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (std::find(kGroups.begin(), kGroups.end(), item.id) != kGroups.end())
        return MakeGroupFrame(QString::fromStdString(item.text));
    switch (item.id) {
    case kName:
        return new CPromptEdit(IDS_WM_NAME_PROMPT);
    case kText:
        return new CPromptTextEdit(IDS_WM_TEXT_PROMPT); // several lines
    case kTextSize:
    case kOpacity:
        return MakeWatermarkSlider(Theme(), 1, 100, 10);
    case kJustification:
    case kOrientation:
        return new QComboBox;
    // The clear buttons of kLeft and kRight, which show an icon in place of a caption.
    case 12222:
    case 12223: {
        auto* clear = new QPushButton;
        clear->setIcon(LoadIconSized(IDI_WATERMARK_CLEAR, 16));
        clear->setIconSize(QSize(16, 16));
        return clear;
    }
    // The width and height boxes of kLeft and kRight.
    case 12188:
    case 12189:
    case 12191:
    case 12192:
        return new CNumberEdit(16, 8096, false);
    default:
        // The logos' long check box texts wrap within their group.
        if (item.kind == DlgItemKind::CheckBox
            && (item.id == kLeft.transparent || item.id == kLeft.defaultSize || item.id == kRight.transparent
                || item.id == kRight.defaultSize))
            return new CWrapCheckBox(QString::fromStdString(item.text));
        return CVadroDlg::CreateDlgItem(item);
    }
}

// Gives null for an id that is not a slider. Callers dereference the result without a test, so
// pass only ids that CreateDlgItem builds as sliders.
QSlider* CWatermarkEditorDlg::Slider(int id) const
{
    return qobject_cast<QSlider*>(GetDlgItem(*this, id));
}

QComboBox* CWatermarkEditorDlg::Combo(int id) const
{
    return qobject_cast<QComboBox*>(GetDlgItem(*this, id));
}

// A missing item, or one that is not a button, reads as unchecked.
bool CWatermarkEditorDlg::IsChecked(int id) const
{
    const auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(*this, id));
    return box != nullptr && box->isChecked();
}

void CWatermarkEditorDlg::SetChecked(int id, bool on)
{
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(*this, id)))
        box->setChecked(on);
}

// Works through name, text, placement and logos, giving m_working defaults for the parts it lacks.
// Those defaults become part of what OnOk compares with, so they do not count as edits. The
// signals are connected last; otherwise filling the controls would start the timer and cause reads
// of a half-filled dialog.
bool CWatermarkEditorDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    auto* name = static_cast<CPromptEdit*>(GetDlgItem(*this, kName));
    auto* text = static_cast<CPromptTextEdit*>(GetDlgItem(*this, kText));

    // Name.
    if (!m_working.HasName())
        m_working.SetDefaultName();
    name->setText(QString::fromStdString(m_working.name));

    // Text.
    QComboBox* justification = Combo(kJustification);
    const std::array<unsigned, 9> justifications = {
        IDS_WM_JUST_TOP_LEFT,    IDS_WM_JUST_TOP_CENTER, IDS_WM_JUST_TOP_RIGHT,
        IDS_WM_JUST_MIDDLE_LEFT, IDS_WM_JUST_CENTERED,   IDS_WM_JUST_MIDDLE_RIGHT,
        IDS_WM_JUST_BOTTOM_LEFT, IDS_WM_JUST_BOTTOM_CENTER, IDS_WM_JUST_BOTTOM_RIGHT};
    // The item data runs from 1 to 9, row by row from the top left, so the centred item at index 4
    // carries 5.
    for (std::size_t i = 0; i < justifications.size(); ++i)
        justification->addItem(LoadResourceText(justifications[i]), static_cast<int>(i + 1));
    // A fixed display height for the text box, one and a half times the dialog font: 12 pixels
    // give 18. The text size slider does not change it.
    m_textHeight = static_cast<int>(QFontInfo(font()).pixelSize() * 1.5);
    if (!m_working.HasText())
        m_working.SetTextDefaults();
    // Copied after the defaults are in place, so a font they set is the one shown and edited.
    m_font = m_working.font;
    ApplyTextFont();
    if (m_working.HasText())
        text->setText(QString::fromStdString(m_working.text));
    else
        text->ShowPrompt();
    Slider(kTextSize)->setValue(PercentPosition(m_font.GetTextSize()));
    // The slider is not connected yet, so its label has to be set by hand here.
    ShowTextSize();
    SelectByData(justification, m_working.justification);

    // Placement.
    QComboBox* orientation = Combo(kOrientation);
    // The list is not in numeric order, since 3 comes last. The orientation is therefore taken
    // from the item data and not from the index.
    orientation->addItem(LoadResourceText(IDS_WM_ORIENT_NORMAL), 1);
    orientation->addItem(LoadResourceText(IDS_WM_ORIENT_TOP_RIGHT), 2);
    orientation->addItem(LoadResourceText(IDS_WM_ORIENT_TOP_LEFT), 4);
    orientation->addItem(LoadResourceText(IDS_WM_ORIENT_UPSIDE_DOWN), 3);
    const QRect area = GetDlgItemRect(kPreviewArea);
    // The view is the largest square that fits the placeholder, centred in it. An area of 300 x
    // 200 gives a square of 200 that starts 50 pixels in from the left.
    const int side = std::min(area.width(), area.height());
    HideDlgItem(kPreviewArea);
    m_view = new CWatermarkScaleView(Theme(), this);
    m_view->setGeometry(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side,
                        side);
    m_view->SetHandleColor(QColor(0xFF, 0x80, 0x00));
    m_view->ShowHandles(true);
    m_view->show();
    if (!m_working.HasPlacement())
        m_working.SetPlacementDefaults();
    Slider(kOpacity)->setValue(PercentPosition(m_working.opacity));
    ShowOpacity();
    m_view->SetLeft(m_working.xOffset);
    m_view->SetTop(m_working.yOffset);
    m_view->SetWidth(m_working.widthScale);
    m_view->SetHeight(m_working.heightScale);
    SetChecked(kScaleToFit, m_working.scaleToFit != 0);
    SetChecked(kTile, m_working.tile != 0);
    // Remembers the orientation the frame was laid out for, which OnOrientationChanged compares
    // with the next one.
    m_orientation = m_working.orientation;
    SelectByData(orientation, m_orientation);
    m_view->SetWatermark(m_working);

    // Logos.
    InitLogo(kLeft, true);
    InitLogo(kRight, false);

    // From here on the controls follow the user.
    connect(text, &QPlainTextEdit::textChanged, this, [this] {
        // Just a request: the fitting waits for the next ReadControls, so a burst of typing fits
        // the frame once and not at each key.
        m_fitText = true;
        StartTimer();
        UpdateControls();
    });
    connect(name, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    for (const LogoIds* ids : {&kLeft, &kRight})
        for (const int id : {ids->width, ids->height})
            connect(static_cast<QLineEdit*>(GetDlgItem(*this, id)), &QLineEdit::textChanged, this,
                    [this] { StartTimer(); });
    connect(Slider(kTextSize), &QSlider::valueChanged, this, [this] {
        ShowTextSize();
        m_fitText = true;
        StartTimer();
    });
    // Opacity has no bearing on the text's length, so no fitting is requested.
    connect(Slider(kOpacity), &QSlider::valueChanged, this, [this] {
        ShowOpacity();
        StartTimer();
    });
    connect(justification, &QComboBox::currentIndexChanged, this, [this] { ReadControls(); });
    connect(orientation, &QComboBox::currentIndexChanged, this, [this] { OnOrientationChanged(); });
    UpdateControls();
    return true;
}

// Shows one logo's fields. If the guid is invalid or no file name is found for it, the label shows
// the prompt; IsLogoChosen goes by that label, so such a logo counts as not chosen.
void CWatermarkEditorDlg::InitLogo(const LogoIds& ids, bool left)
{
    // Resets whatever an absent logo still holds in the same way as ReadLogo does, so OnOk
    // compares like with like.
    if (left ? !m_working.HasLeftLogo() : !m_working.HasRightLogo()) {
        if (left)
            m_working.ClearLeftLogo();
        else
            m_working.ClearRightLogo();
    }
    const std::string& guid = left ? m_working.leftLogoGuid : m_working.rightLogoGuid;
    const std::int32_t width = left ? m_working.leftLogoWidth : m_working.rightLogoWidth;
    const std::int32_t height = left ? m_working.leftLogoHeight : m_working.rightLogoHeight;
    std::string path;
    const bool known = IsValidGuidString(guid) && DB_GetFilenameFromGuid(guid, path);
    auto* label = static_cast<QLabel*>(GetDlgItem(*this, ids.path));
    label->setText(known ? QString::fromStdString(path) : LoadResourceText(IDS_WM_LOGO_PROMPT));
    SetChecked(ids.transparent, (left ? m_working.leftLogoTransparent : m_working.rightLogoTransparent) != 0);
    // A zero in either dimension means the default size. 200 x 0 checks the box and shows 96 x 96,
    // while 200 x 100 leaves it unchecked and shows those numbers.
    const bool ownSize = !guid.empty() && width != 0 && height != 0;
    SetChecked(ids.defaultSize, !ownSize);
    static_cast<CNumberEdit*>(GetDlgItem(*this, ids.width))->SetValue(ownSize ? width : kLogoSize);
    static_cast<CNumberEdit*>(GetDlgItem(*this, ids.height))->SetValue(ownSize ? height : kLogoSize);
}

// Gives the text box the face and style of m_font, but its own fixed height. Call it again
// whenever m_font changes.
void CWatermarkEditorDlg::ApplyTextFont()
{
    WatermarkLogFont log;
    m_font.GetLogFont(&log);
    QFont textFont(QString::fromStdString(log.faceName));
    // Qt takes only pixel sizes above zero, and m_textHeight is 0 until OnInitDialog sets it.
    textFont.setPixelSize(std::max(1, m_textHeight));
    // Qt font weights run from 1 to 1000, so a weight of 0 in the log font is raised to 1.
    textFont.setWeight(static_cast<QFont::Weight>(std::clamp(log.weight, 1, 1000)));
    textFont.setItalic(log.italic);
    textFont.setUnderline(log.underline);
    textFont.setStrikeOut(log.strikeOut);
    GetDlgItem(*this, kText)->setFont(textFont);
}

void CWatermarkEditorDlg::ShowTextSize()
{
    static_cast<QLabel*>(GetDlgItem(*this, kTextSizeLabel))
        ->setText(FormatPercent(IDS_WM_TEXT_SIZE, Slider(kTextSize)->value()));
}

void CWatermarkEditorDlg::ShowOpacity()
{
    static_cast<QLabel*>(GetDlgItem(*this, kOpacityLabel))
        ->setText(FormatPercent(IDS_WM_OPACITY, Slider(kOpacity)->value()));
}

// Each call moves the deadline to a full kReadDelay from now. Changes at 0 ms and 300 ms therefore
// lead to one read at about 800 ms.
void CWatermarkEditorDlg::StartTimer()
{
    m_deadline = m_clock.Now() + kReadDelay;
    m_poll.start();
}

// IsTimerRunning goes by the deadline alone, so it must be reset together with the poll.
void CWatermarkEditorDlg::StopTimer()
{
    m_deadline = Clock::kNever;
    m_poll.stop();
}

// ReadControls stops the timer before it does anything else, so one deadline leads to one read.
void CWatermarkEditorDlg::CheckTimer()
{
    if (IsTimerRunning() && m_clock.Now() >= m_deadline)
        ReadControls();
}

// A prompt on display counts as nothing entered, which keeps ReadName from storing the hint as the
// name. IsTextEntered does the same for the text.
bool CWatermarkEditorDlg::IsNameEntered() const
{
    const auto* name = static_cast<const CPromptEdit*>(GetDlgItem(*this, kName));
    return name != nullptr && !name->IsEmpty() && !name->IsShowingPrompt();
}

bool CWatermarkEditorDlg::IsTextEntered() const
{
    const auto* text = static_cast<const CPromptTextEdit*>(GetDlgItem(*this, kText));
    return text != nullptr && !text->IsEmpty() && !text->IsShowingPrompt();
}

// The label is the dialog's only record of the choice. Writing the prompt into it, as ClearLogo
// does, is what removes a logo.
bool CWatermarkEditorDlg::IsLogoChosen(const LogoIds& ids) const
{
    const auto* label = qobject_cast<const QLabel*>(GetDlgItem(*this, ids.path));
    return label != nullptr && !label->text().isEmpty() && label->text() != LoadResourceText(IDS_WM_LOGO_PROMPT);
}

void CWatermarkEditorDlg::UpdateControls()
{
    // The view is null until OnInitDialog creates it, so updates that come earlier are ignored.
    if (m_view == nullptr)
        return;
    const bool finish = IsNameEntered() && (IsLogoChosen(kLeft) || IsLogoChosen(kRight) || IsTextEntered());
    EnableDlgItem(IDOK, finish);
    EnableDlgItem(kPreview, finish);
    for (const LogoIds* ids : {&kLeft, &kRight}) {
        const bool chosen = IsLogoChosen(*ids);
        EnableDlgItem(ids->transparent, chosen);
        EnableDlgItem(ids->defaultSize, chosen);
        EnableDlgItem(ids->width, chosen && !IsChecked(ids->defaultSize));
        EnableDlgItem(ids->height, chosen && !IsChecked(ids->defaultSize));
    }
}

void CWatermarkEditorDlg::ReadName(WatermarkInfo& w) const
{
    if (IsNameEntered())
        w.name = static_cast<const QLineEdit*>(GetDlgItem(*this, kName))->text().toStdString();
}

void CWatermarkEditorDlg::ReadText(WatermarkInfo& w) const
{
    // Moving the slider does not write to m_font, so the size there may be out of date. The
    // slider's value is set on the copy.
    w.font = m_font;
    w.font.SetTextSize(FromPercent(Slider(kTextSize)->value()));
    if (IsTextEntered())
        w.text = static_cast<const CPromptTextEdit*>(GetDlgItem(*this, kText))->text().toStdString();
    w.justification = Combo(kJustification)->currentData().toInt();
}

// The rectangle is taken from the view, which holds its current values; fitting and turning change
// it there and not in m_working.
void CWatermarkEditorDlg::ReadPlacement(WatermarkInfo& w) const
{
    w.widthScale = m_view->GetWidth();
    w.heightScale = m_view->GetHeight();
    w.xOffset = m_view->GetLeft();
    w.yOffset = m_view->GetTop();
    w.opacity = FromPercent(Slider(kOpacity)->value());
    // A click on this box starts no read, so its new state is picked up by whichever read comes
    // next.
    w.scaleToFit = IsChecked(kScaleToFit) ? 1 : 0;
    w.tile = IsChecked(kTile) ? 1 : 0;
    w.orientation = Combo(kOrientation)->currentData().toInt();
}

void CWatermarkEditorDlg::ReadLogo(const LogoIds& ids, WatermarkInfo& w) const
{
    const bool left = &ids == &kLeft;
    if (!IsLogoChosen(ids)) {
        // No logo reads as the editor opens one: cleared, at 96 x 96. So an
        // untouched OK gives back the definition as it was.
        if (left)
            w.ClearLeftLogo();
        else
            w.ClearRightLogo();
        return;
    }
    const std::string path = static_cast<const QLabel*>(GetDlgItem(*this, ids.path))->text().toStdString();
    std::string pathGuid;
    std::string fileGuid;
    // A failed lookup gives an empty guid, while size and transparency are still taken from the
    // controls.
    if (!DB_GetFileGuidForPathStd(path, pathGuid, fileGuid))
        fileGuid.clear();
    // Both stay zero while the default size box is checked, which InitLogo turns back into a
    // checked box.
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!IsChecked(ids.defaultSize)) {
        width = static_cast<std::int32_t>(static_cast<CNumberEdit*>(GetDlgItem(*this, ids.width))->GetValue());
        height = static_cast<std::int32_t>(static_cast<CNumberEdit*>(GetDlgItem(*this, ids.height))->GetValue());
    }
    const std::int32_t transparent = IsChecked(ids.transparent) ? 1 : 0;
    if (left) {
        w.leftLogoGuid = fileGuid;
        w.leftLogoWidth = width;
        w.leftLogoHeight = height;
        w.leftLogoTransparent = transparent;
    } else {
        w.rightLogoGuid = fileGuid;
        w.rightLogoWidth = width;
        w.rightLogoHeight = height;
        w.rightLogoTransparent = transparent;
    }
}

WatermarkInfo CWatermarkEditorDlg::ReadDefinition()
{
    WatermarkInfo w;
    ReadName(w);
    ReadText(w);
    ReadPlacement(w);
    ReadLogo(kLeft, w);
    ReadLogo(kRight, w);
    return w;
}

void CWatermarkEditorDlg::ReadControls()
{
    // This read covers whatever change was waiting, so the pending one is dropped.
    StopTimer();
    if (m_view == nullptr)
        return;
    // The flag is cleared as it is tested, so one change is fitted once. Fitting must come before
    // ReadDefinition, which takes the rectangle from the view.
    if (std::exchange(m_fitText, false))
        FitFrameToText();
    m_view->SetWatermark(ReadDefinition());
    UpdateControls();
}

// Works in fractions of the square view, so lengths in both directions compare directly.
// TextLength gives the line's length for a strip of height 1; multiplied by the frame's thickness,
// it is the length the frame needs. With 4.9 and a thickness of 0.1, that is (4.9 + 0.1) * 0.1 =
// 0.5.
void CWatermarkEditorDlg::FitFrameToText()
{
    WatermarkInfo text;
    ReadText(text);
    // A tenth of the strip's height beside the line keeps its outline and
    // softened edge inside. The logos' room is left to the user.
    constexpr double kMargin = 0.1;
    const double perHeight = WatermarkCache::TextLength(text);
    // Without a measurable line there is nothing to fit, and the frame stays as the user left it.
    if (perHeight <= 0.0)
        return;
    // Standing watermarks run along the view's height.
    const bool standing = IsStanding(Combo(kOrientation)->currentData().toInt());
    double length = standing ? m_view->GetHeight() : m_view->GetWidth();
    double thickness = standing ? m_view->GetWidth() : m_view->GetHeight();
    double needed = (perHeight + kMargin) * thickness;
    if (needed <= length)
        return;
    // The text is longer than the view, so the thickness shrinks by the same factor. A thickness
    // of 0.25 that needs 2.0 becomes 0.125, which needs exactly 1.0.
    if (needed > 1.0) {
        thickness /= needed;
        needed = 1.0;
    }
    // Grown about its centre, and kept inside the view.
    const auto place = [](double start, double oldSize, double newSize) {
        // Half the growth goes to each side. A start of 0.7 with the size going from 0.2 to 0.6
        // gives 0.5, which the upper limit 1.0 - 0.6 pulls back to 0.4.
        return std::clamp(start + (oldSize - newSize) / 2.0, 0.0, 1.0 - newSize);
    };
    // Both starts are worked out from the view's old position and size, so this has to happen
    // before the setters below change them.
    const double along = place(standing ? m_view->GetTop() : m_view->GetLeft(), length, needed);
    const double across = place(standing ? m_view->GetLeft() : m_view->GetTop(),
                                standing ? m_view->GetWidth() : m_view->GetHeight(), thickness);
    length = needed;
    m_view->SetWidth(standing ? thickness : length);
    m_view->SetHeight(standing ? length : thickness);
    m_view->SetLeft(standing ? across : along);
    m_view->SetTop(standing ? along : across);
}

// Swaps the frame's sides when the text changes between lying and standing, so it keeps its room.
// Going from 1 to 2 swaps; going from 2 to 4 does not, as both stand.
void CWatermarkEditorDlg::OnOrientationChanged()
{
    const std::int32_t next = Combo(kOrientation)->currentData().toInt();
    if (IsStanding(next) != IsStanding(m_orientation))
        m_view->SwapSize();
    ReadControls();
    m_orientation = next;
}

void CWatermarkEditorDlg::ChooseLogo(const LogoIds& ids)
{
    // Stays empty when no logo is chosen; otherwise the picker is given the current logo's folder.
    std::string folder;
    if (IsLogoChosen(ids))
        (void)GetParentFolder(static_cast<QLabel*>(GetDlgItem(*this, ids.path))->text().toStdString(), folder);
    std::string fileGuid;
    std::string path;
    // A cancelled picker, or a guid without a file name, leaves the previous logo in place.
    if (!GetWatermarkPickers().PickFile(this, folder, &fileGuid) || !DB_GetFilenameFromGuid(fileGuid, path))
        return;
    // Only the path is kept. ReadLogo looks the guid up again from this label at every read.
    static_cast<QLabel*>(GetDlgItem(*this, ids.path))->setText(QString::fromStdString(path));
    ReadControls();
}

void CWatermarkEditorDlg::ClearLogo(const LogoIds& ids)
{
    static_cast<QLabel*>(GetDlgItem(*this, ids.path))->setText(LoadResourceText(IDS_WM_LOGO_PROMPT));
    ReadControls();
}

void CWatermarkEditorDlg::SetFont()
{
    // The font dialog starts from a copy with the slider's present size, so cancelling leaves
    // m_font as it was.
    CWatermarkFont font = m_font;
    font.SetTextSize(FromPercent(Slider(kTextSize)->value()));
    CWatermarkFontDlg dialog(font, this);
    if (RunModal(dialog) != IDOK)
        return;
    m_font = dialog.GetFont();
    ApplyTextFont();
    // This fires valueChanged, and starts the timer, only if the position differs. The label and
    // the flag are therefore also set here, and the closing ReadControls stops a timer started
    // this way.
    Slider(kTextSize)->setValue(PercentPosition(m_font.GetTextSize()));
    ShowTextSize();
    m_fitText = true;
    ReadControls();
}

void CWatermarkEditorDlg::OnOk()
{
    StopTimer();
    // The opened definition is needed after m_working is overwritten, both for the comparison and
    // for its guid. An edited definition gets a new guid and keeps the old one in storedGuid.
    const WatermarkInfo start = m_working;
    m_working = ReadDefinition();
    if (!(m_working == start)) {
        m_working.guid = CreateGuidString();
        m_working.storedGuid = start.guid;
    }
    done(IDOK);
}

void CWatermarkEditorDlg::OnPreview()
{
    Bitmap32 picture;
    if (!ChoosePreviewPicture(this, picture))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Reads the controls as they are now. m_working is not touched, so a preview commits nothing.
    const WatermarkInfo w = ReadDefinition();
    Bitmap32 rendering;
    // The strip is rendered at the same reference size that the filter is given below; keep the
    // two equal.
    WatermarkCache::RenderStrip(w, WatermarkCache::kReferenceSize, &rendering);
    // A default definition or an empty rendering leaves the picture unmarked, and the preview
    // still opens with it.
    if (!w.IsDefault() && !rendering.IsEmpty())
        CWatermarkFilter(w, static_cast<int>(WatermarkCache::kReferenceSize), 0, rendering).ApplyInPlace(picture);
    // Undoes the override before the modal preview starts, or the wait cursor would stay on while
    // the user looks at it. An early return added above this line would have to restore it too.
    QApplication::restoreOverrideCursor();
    CPreviewImageDlg preview(picture, IDS_WM_PREVIEW_BANNER, this);
    (void)RunModal(preview);
}
