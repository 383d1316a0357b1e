#pragma once

#include "ui/people/ShareRecipient.h"

#include <vector>

class QWidget;

// The windows the quick share opens that belong to others: the e-mail
// address picker, the contact and group picker and the profile pages of the
// options. The application implements it.
class IQuickSharePickers {
public:
    virtual ~IQuickSharePickers() = default;
    // The addresses the member picked (kind Email), none when cancelled.
    virtual std::vector<ShareRecipient> PickEmailRecipients(QWidget* parent) = 0;
    // The contacts and groups the member picked, none when cancelled.
    virtual std::vector<ShareRecipient> PickContacts(QWidget* parent) = 0;
    // True when the member saved his profile.
    virtual bool ShowProfileOptions(QWidget* parent) = 0;
};
