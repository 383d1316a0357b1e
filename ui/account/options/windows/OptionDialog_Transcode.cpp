/*
 * Fills two dependent combo boxes, the connection speed and the number of connections it allows,
 * and saves them together through CConnectionSpeed. PreparePage loads both from the options, and
 * after that each speed change rebuilds the connections list. Rows stand for values: the speed's
 * row is the stored ConnectionType, and the connections row is the count itself.
 */
#include "ui/account/options/windows/OptionDialog_Transcode.h"

#include "core/settings/LiveOption.h"
#include "ui/account/options/ConnectionSpeed.h"
#include "ui/account/options/windows/SpeedList.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QComboBox>

#include <cstdint>

namespace transcode_page {

using D = COptionDialog_Transcode;

// The only entry is empty because neither list is bound to an option by itself; PreparePage and
// SaveControls carry both values instead.
const OptionBinding kBindings[] = {{}};

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({D::kTemplateId, "Media Streams", 300, 76,
                                {{11049, K::GroupBox, "Connection speed", 7, 7, 286, 62},
                                 {IDC_STATIC, K::Static, "Your connection &speed:", 16, 24, 124, 10},
                                 {D::kSpeedId, K::ComboBox, "", 144, 22, 140, 14},
                                 {IDC_STATIC, K::Static, "Maximum concurrent &connections:", 16, 46, 124, 20},
                                 {D::kConnectionsId, K::ComboBox, "", 144, 44, 50, 14}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace transcode_page

namespace {

QComboBox* List(const QWidget& page, int id)
{
    return qobject_cast<QComboBox*>(GetDlgItem(page, id));
}

// A missing option reads as 1, both for the speed row and for the connection count.
std::uint32_t Read(CLiveOption& options, const char* name)
{
    std::uint32_t value = 1;
    return options.GetDWORD(name, value) ? value : 1;
}

} // namespace

COptionDialog_Transcode::COptionDialog_Transcode(CLiveOption& options, CBaseCollection* paneFiles)
    : COptionDialog(transcode_page::TemplateId(), transcode_page::kBindings, options), m_paneFiles(paneFiles)
{
}

void COptionDialog_Transcode::PreparePage()
{
    QComboBox* const speeds = List(*this, kSpeedId);
    QComboBox* const connections = List(*this, kConnectionsId);
    if (speeds == nullptr || connections == nullptr)
        return;
    FillSpeedList(*speeds);
    speeds->setCurrentIndex(static_cast<int>(Read(Options(), "ConnectionType")));
    // The list must be built for the restored speed before the stored count is selected, because
    // an empty combo box cannot hold a selection.
    RebuildConnections();
    // A stored count beyond the speed's most shows (and saves) that most,
    // never the list's "no selection".
    const unsigned most = CConnectionSpeed::MaxSlots(speeds->currentIndex());
    connections->setCurrentIndex(
        static_cast<int>(CConnectionSpeed::SlotSelection(Read(Options(), "TotalSlots"), most)));
    // Connected last, so restoring the stored speed above does not trigger a second rebuild. This
    // point is reached only when both lists exist, which RebuildConnections relies on, as it does
    // not check for null.
    connect(speeds, &QComboBox::currentIndexChanged, this, [this] { RebuildConnections(); });
}

void COptionDialog_Transcode::RebuildConnections()
{
    QComboBox* const speeds = List(*this, kSpeedId);
    QComboBox* const connections = List(*this, kConnectionsId);
    // Read before clear(), which drops the selection.
    const int kept = connections->currentIndex() < 0 ? 0 : connections->currentIndex();
    const unsigned most = speeds->currentIndex() < 0 ? 0u : speeds->currentData().toUInt();
    connections->clear();
    // Starts at 0 so that row and count agree: a most of 3 gives rows 0 to 3, and row 2 means two
    // connections.
    for (unsigned count = 0; count <= most; ++count)
        connections->addItem(QString::number(count));
    connections->setCurrentIndex(static_cast<int>(CConnectionSpeed::SlotSelection(static_cast<std::uint32_t>(kept),
                                                                                     most)));
    connections->setEnabled(most > 0);
}

void COptionDialog_Transcode::SaveControls(int controlId)
{
    const QComboBox* const speeds = List(*this, kSpeedId);
    const QComboBox* const connections = List(*this, kConnectionsId);
    // Without a selected speed the index is -1 and the stored pair is left as it was, while the
    // base class still saves.
    if (speeds != nullptr && connections != nullptr && speeds->currentIndex() >= 0) {
        const int chosen = connections->currentIndex();
        (void)CConnectionSpeed(Options(), m_paneFiles)
            .Save(speeds->currentIndex(), chosen < 0 ? 0u : static_cast<std::uint32_t>(chosen));
    }
    COptionDialog::SaveControls(controlId);
}
