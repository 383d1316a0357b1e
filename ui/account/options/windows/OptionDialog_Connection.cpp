#include "ui/account/options/windows/OptionDialog_Connection.h"

#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

using ConnectionPage = COptionDialog_Connection;

const OptionBinding kConnectionPageBindings[] = {
    {"ListenPort", OptionBinding::kEdit, ConnectionPage::kPortId, OptionBinding::kUnknownType, OptionBinding::kRange, 1, 65000},
    {"UseUPNPPortForwarding", OptionBinding::kCheck, ConnectionPage::kUpnpId},
    {"SearchLocalNetwork", OptionBinding::kCheck, ConnectionPage::kSearchLocalId},
    {}};

int ConnectionPageTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {ConnectionPage::kTemplateId, "Connection", 300, 110,
             {{11049, K::GroupBox, "Network connection", 7, 7, 286, 96},
              {IDC_STATIC, K::Static, "TCP &Port:", 16, 24, 50, 10},
              {ConnectionPage::kPortId, K::Edit, "", 70, 22, 50, 12},
              {ConnectionPage::kUpnpId, K::CheckBox, "Use &UPNP port-forwarding if available", 16, 46, 270, 12},
              {ConnectionPage::kSearchLocalId, K::CheckBox, "Search for other &Project Tulk users on your local network", 16,
               66, 270, 12}}});
        return true;
    }();
    return registered ? ConnectionPage::kTemplateId : 0;
}

} // namespace

COptionDialog_Connection::COptionDialog_Connection(CLiveOption& options)
    : COptionDialog(ConnectionPageTemplateId(), kConnectionPageBindings, options)
{
    UseNumberEdit(kPortId, 1, 65000);
}

void COptionDialog_Connection::PreparePage()
{
    // Digits only, as the template's number style allows.
    if (auto* port = qobject_cast<QLineEdit*>(GetDlgItem(*this, kPortId)))
        port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port));
}
