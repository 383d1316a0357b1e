/*
 * Lays out the Connection page and binds its port edit and two check boxes to their options;
 * loading, checking and saving are left to COptionDialog. The constructor registers the template
 * and the port's range before the page opens, and PreparePage then restricts what can be typed.
 */
#include "ui/account/options/windows/OptionDialog_Connection.h"

#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace connection_page {

using D = COptionDialog_Connection;

// The port range stands here for the check and again in the constructor for the number edit;
// change both together.
const OptionBinding kBindings[] = {
    {"ListenPort", OptionBinding::kEdit, D::kPortId, OptionBinding::kUnknownType, OptionBinding::kRange, 1, 65000},
    {"UseUPNPPortForwarding", OptionBinding::kCheck, D::kUpnpId},
    {"SearchLocalNetwork", OptionBinding::kCheck, D::kSearchLocalId},
    {}};

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {D::kTemplateId, "Connection", 300, 110,
             {{11049, K::GroupBox, "Network connection", 7, 7, 286, 96},
              {IDC_STATIC, K::Static, "TCP &Port:", 16, 24, 50, 10},
              {D::kPortId, K::Edit, "", 70, 22, 50, 12},
              {D::kUpnpId, K::CheckBox, "Use &UPNP port-forwarding if available", 16, 46, 270, 12},
              {D::kSearchLocalId, K::CheckBox, "Search for other &Project Tulk users on your local network", 16,
               66, 270, 12}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace connection_page

COptionDialog_Connection::COptionDialog_Connection(CLiveOption& options)
    : COptionDialog(connection_page::TemplateId(), connection_page::kBindings, options)
{
    UseNumberEdit(kPortId, 1, 65000);
}

// The validator looks at characters, not at size: 70000 can be typed and is left to the number
// edit's clamp and the table's range.
void COptionDialog_Connection::PreparePage()
{
    // Digits only, as the template's number style allows.
    if (auto* port = qobject_cast<QLineEdit*>(GetDlgItem(*this, kPortId)))
        port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port));
}
