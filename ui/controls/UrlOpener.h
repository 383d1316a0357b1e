#pragma once

#include <QString>

#include <functional>

// Opens an address outside the program (the desktop's browser or mail
// program). Links show texts that other members wrote, so only http, https
// and mailto addresses are ever handed on; anything else (files, programs,
// other schemes) is refused.
using UrlOpener = std::function<bool(const QString& url)>;

// Installs the opener (an empty one restores the desktop's); returns the previous one.
UrlOpener SetUrlOpener(UrlOpener opener);
// Whether the address may be opened: http, https or mailto, case ignored.
bool IsOpenableUrl(const QString& url);
// False for a refused address or when the opener fails; a failed opener
// (no browser or mail program) is told to the member in a message.
[[nodiscard]] bool OpenUrl(const QString& url);
